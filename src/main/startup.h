#pragma once
// Start-up of the application: from the start of the process until the
// event loop runs.
#include <filesystem>
#include <string>
#include <vector>

#include "main/console.h"

namespace halvo::app {

// `Halvo/debug` below the local data folder ("." when there is none),
// printed and created when missing.
std::filesystem::path prepare_log_directory(const Console& console);

// The diagnostic form of an operating-system error:
// Os { code: 13, kind: PermissionDenied, message: "Permission denied" }
std::string os_error_text(int code);

// Runs the application with the command line `args` (argv[0] first). When an
// instance already runs, hands it the command line and ends with 0.
[[noreturn]] void app_main(const std::vector<std::string>& args);

}  // namespace halvo::app
