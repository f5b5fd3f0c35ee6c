#pragma once
// The running application as commands see it: its windows and its state
// registry. One App per process (tests build their own).
#include <memory>
#include <string_view>
#include <vector>

#include "platform/shell/state_registry.h"
#include "platform/shell/window.h"

namespace halvo::shell {

class App {
 public:
  // Creates the window `main` with the packaged title and size.
  App();

  StateRegistry& states() { return states_; }
  const StateRegistry& states() const { return states_; }

  // The window with that label, or null.
  Window* window(std::string_view label);
  Window& main_window() { return *windows_.front(); }

  // Shortcut for states().manage(value).
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return states_.manage(std::move(value));
  }

 private:
  StateRegistry states_;
  std::vector<std::unique_ptr<Window>> windows_;
};

}  // namespace halvo::shell
