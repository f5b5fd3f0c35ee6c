#pragma once
// Helpers of the front end around the Withings redirect: the check that the
// desktop hands URLs of our scheme to this program, the simulated callback,
// and opening an address in the default browser.
#include <string_view>

#include "platform/opener/opener.h"
#include "platform/process/process.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::withings {

inline constexpr std::string_view kDummyState = "test_state_123";
inline constexpr std::string_view kDummyCode = "test_code_12345678";

// True when the desktop's default handler of x-scheme-handler/halvo is this
// program's desktop entry (asked with `xdg-mime query default`, with a time
// limit). A desktop that cannot be asked, or that names another handler,
// gives false.
bool check_deep_link_registry(process::Runner& runner);

// Keeps the dummy state, then accepts the dummy code with it: the callback
// path without a browser. Errors are those of the store operations.
Status test_deep_link(const time::Clock& clock);

// Opens an http, https, mailto or tel address, unchanged, with the opener.
// Errors: "Failed to open URL: unsupported scheme", "Failed to open URL:
// invalid URL: <reason>", "Failed to open URL: <opener error>".
Status shell_open(opener::Opener& opener, std::string_view url);

}  // namespace halvo::withings
