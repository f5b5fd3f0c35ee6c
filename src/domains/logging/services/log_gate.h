#pragma once
// Closes the window gate again, so log calls stop emitting (tests start from a closed gate).
namespace halvo::log {

void reset_window_gate() noexcept;

}  // namespace halvo::log
