/*
 * Hands text to a clipboard program picked from the session's environment, run through the process
 * runner under one time limit. Wayland is tried first; X11 is the fallback even when
 * WAYLAND_DISPLAY is set but wl-copy is not found. The recording variant starts no program and
 * keeps its list and its switch under one mutex.
 */
#include "platform/clipboard/clipboard.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/env/env.h"
#include "support/sync/mutex.h"

namespace halvo::clipboard {
namespace {

constexpr auto kTimeLimit = std::chrono::seconds(5);

// A private file holding `text` (0600), removed when the object goes.
class TextFile {
 public:
  explicit TextFile(std::string_view text) {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    std::string pattern = (dir / "halvo-clip-XXXXXX").string();
    // mkstemp writes the real name over the X's in `pattern`, so the path is known only after this
    // call.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return;
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
      // write may take fewer bytes than asked for, so the loop goes on from `done`.
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Set even after a failed write, so that the destructor removes the partial file; without a
    // file it stays empty and nothing is unlinked.
    path_ = pattern;
    ok_ = ok;
  }
  ~TextFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

bool ran(process::Runner& runner, process::Command command) {
  command.timeout = kTimeLimit;
  command.keep_group = true;  // xclip and wl-copy leave a process behind that serves the selection
  auto outcome = runner.run(command);
  return outcome.has_value() && !outcome->timed_out;
}

}  // namespace

bool SystemClipboard::copy(std::string_view text) {
  // The "--" ends wl-copy's options, so text such as "-n" is copied, not read as a flag.
  if (env::get_non_empty("WAYLAND_DISPLAY") && process::find_program("wl-copy"))
    return ran(runner_, {.program = "wl-copy", .args = {"--", std::string(text)}});
  if (env::get_non_empty("DISPLAY") && process::find_program("xclip")) {
    TextFile file(text);
    if (!file.ok()) return false;
    return ran(runner_, {.program = "xclip", .args = {"-selection", "clipboard", "-in", file.path()}});
  }
  return false;
}

bool RecordingClipboard::copy(std::string_view text) {
  sync::Lock lock(mutex_);
  if (!available_) return false;
  copied_.emplace_back(text);
  return true;
}

std::vector<std::string> RecordingClipboard::copied() const {
  sync::Lock lock(mutex_);
  return copied_;
}

void RecordingClipboard::set_available(bool available) {
  sync::Lock lock(mutex_);
  available_ = available;
}

Clipboard& system_clipboard() {
  static SystemClipboard clipboard;
  return clipboard;
}

}  // namespace halvo::clipboard
