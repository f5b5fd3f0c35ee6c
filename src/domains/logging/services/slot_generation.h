#pragma once
// A counter that moves whenever the process-wide store or collector slot changes, so log calls
// can keep their handles per thread and look at the slots only after a change.
#include <atomic>
#include <cstdint>

namespace halvo::log {

std::atomic<std::uint64_t>& slot_generation();

}  // namespace halvo::log
