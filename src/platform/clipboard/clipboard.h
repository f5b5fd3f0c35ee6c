#pragma once
// The system clipboard: text handed to `wl-copy` on Wayland or `xclip` on X11,
// whichever the session offers and PATH holds. A copy either runs or it does
// not; no error reaches the caller.
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"
#include "support/sync/mutex.h"

namespace halvo::clipboard {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // True when a clipboard program could be started and given the text.
  virtual bool copy(std::string_view text) = 0;
};

// The real clipboard, through the process runner (argv only, a time limit).
class SystemClipboard final : public Clipboard {
 public:
  explicit SystemClipboard(process::Runner& runner = process::system_runner()) : runner_(runner) {}
  bool copy(std::string_view text) override;

 private:
  process::Runner& runner_;
};

// Test implementation: records what was copied; `available` false makes every copy fail.
class RecordingClipboard final : public Clipboard {
 public:
  bool copy(std::string_view text) override;
  std::vector<std::string> copied() const;
  void set_available(bool available);

 private:
  mutable sync::Mutex mutex_;
  std::vector<std::string> copied_ HALVO_GUARDED_BY(mutex_);
  bool available_ HALVO_GUARDED_BY(mutex_) = true;
};

Clipboard& system_clipboard();

}  // namespace halvo::clipboard
