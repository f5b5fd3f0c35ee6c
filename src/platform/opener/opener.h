#pragma once
// Opening an address with the desktop's default handler (a web address in the
// default browser). The opener names no program of its own choosing: on Linux
// it hands the address to `xdg-open`, which asks the desktop.
//
// Which opener the process uses is a setting: HALVO_OPENER=record makes every
// open go to the process-wide RecordingOpener (tests, and trying commands
// without a desktop); anything else, or nothing, is the system opener.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::opener {

class Opener {
 public:
  virtual ~Opener() = default;
  // Hands `target` over unchanged; success once the handler has taken it.
  virtual Status open(std::string_view target) = 0;
};

// xdg-open through a process runner, with a time limit. Errors:
// "Program not found: xdg-open", "xdg-open failed (exit code N): <stderr>",
// "xdg-open failed (timed out)".
class SystemOpener final : public Opener {
 public:
  explicit SystemOpener(process::Runner& runner, std::chrono::milliseconds limit = std::chrono::seconds(30));
  Status open(std::string_view target) override;

 private:
  process::Runner& runner_;
  std::chrono::milliseconds limit_;
};

// Keeps every address it is given; fails with a set text when told to.
class RecordingOpener final : public Opener {
 public:
  Status open(std::string_view target) override;
  std::vector<std::string> opened() const;
  void fail_with(std::optional<std::string> error);
  void clear();

 private:
  mutable sync::Mutex mutex_;
  std::vector<std::string> opened_ HALVO_GUARDED_BY(mutex_);
  std::optional<std::string> error_ HALVO_GUARDED_BY(mutex_);
};

// The process-wide recording opener.
RecordingOpener& recording_opener();

// The opener chosen by HALVO_OPENER, read at each call.
Opener& process_opener();

}  // namespace halvo::opener
