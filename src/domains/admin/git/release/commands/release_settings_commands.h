#pragma once
// The release settings, statistics, notification and log commands (their
// rows are in release/commands.cpp).
#include <optional>
#include <string>

#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// The settings are not kept: every release starts from these.
Result<std::string> get_release_config();
Result<std::string> save_release_config(ReleaseConfig config);
Result<std::string> abort_release();
Result<std::string> get_release_stats(const Outside& outside, std::optional<std::string> from);
// Not sent: this application has no mail, chat or release notification service.
Result<std::string> send_email_notification(std::string subject, std::string body);
Result<std::string> send_slack_notification(std::string message);
Result<std::string> send_release_notification(ReleaseResult result);
Result<std::string> log_to_console(std::string message);
// The message as the file's whole content, inside the application's log folder.
Result<std::string> log_to_file(std::string message, std::string file_path);

}  // namespace halvo::release
