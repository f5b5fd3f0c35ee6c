/*
 * Guards a window's title, size and request log with one mutex; focus, show and unminimize merely
 * append their names to the log.
 */
#include "platform/shell/window.h"
#include "support/sync/mutex.h"

namespace halvo::shell {

Window::Window(std::string label, std::string title, double width, double height)
    : label_(std::move(label)), title_(std::move(title)), width_(width), height_(height) {}

std::string Window::title() const {
  sync::Lock lock(mutex_);
  // The returned copy is made before the lock is released.
  return title_;
}

void Window::set_title(std::string title) {
  sync::Lock lock(mutex_);
  title_ = std::move(title);
}

double Window::width() const {
  sync::Lock lock(mutex_);
  return width_;
}

double Window::height() const {
  sync::Lock lock(mutex_);
  return height_;
}

std::vector<std::string> Window::actions() const {
  sync::Lock lock(mutex_);
  return actions_;
}

void Window::record(std::string_view action) {
  sync::Lock lock(mutex_);
  // Stores an owned string, so the caller's view may expire afterwards.
  actions_.emplace_back(action);
}

}  // namespace halvo::shell
