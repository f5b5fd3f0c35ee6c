#pragma once
// The packaged configuration of the application, as far as the back end uses
// it: identity, the window, the deep-link schemes and the updater settings.
#include <span>
#include <string>
#include <string_view>

namespace halvo::shell {

struct WindowConfig {
  std::string_view label;
  std::string_view title;
  double width;
  double height;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view description;
  std::string_view authors;
  WindowConfig window;
  std::span<const std::string_view> deep_link_schemes;
  // Default address of the release manifest.
  std::string_view updater_endpoint;
};

const AppConfig& app_config();

// The name of the desktop entry that hands URLs of the deep-link schemes to
// this program ("com.halvo.app.url-handler.desktop").
std::string url_handler_desktop_file();

}  // namespace halvo::shell
