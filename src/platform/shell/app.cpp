#include "platform/shell/app.h"

#include "platform/shell/app_config.h"

namespace halvo::shell {

App::App() {
  const auto& w = app_config().window;
  windows_.push_back(std::make_unique<Window>(std::string(w.label), std::string(w.title), w.width, w.height));
}

Window* App::window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

}  // namespace halvo::shell
