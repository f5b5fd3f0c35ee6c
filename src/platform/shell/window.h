#pragma once
// The record of an application window: label, title, size, and what it was
// asked to do (take the focus, show itself, leave the minimised state).
#include <string>
#include <string_view>
#include <vector>

#include "support/sync/mutex.h"

namespace halvo::shell {

class Window {
 public:
  Window(std::string label, std::string title, double width, double height);

  const std::string& label() const { return label_; }
  std::string title() const;
  void set_title(std::string title);
  double width() const;
  double height() const;

  void focus() { record("focus"); }
  void show() { record("show"); }
  void unminimize() { record("unminimize"); }

  // Every request in order: "focus", "show", "unminimize".
  std::vector<std::string> actions() const;

 private:
  void record(std::string_view action);

  const std::string label_;
  mutable sync::Mutex mutex_;
  std::string title_ HALVO_GUARDED_BY(mutex_);
  double width_ HALVO_GUARDED_BY(mutex_);
  double height_ HALVO_GUARDED_BY(mutex_);
  std::vector<std::string> actions_ HALVO_GUARDED_BY(mutex_);
};

}  // namespace halvo::shell
