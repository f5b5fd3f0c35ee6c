#include "platform/shell/app_config.h"

#include <array>

#include <fmt/format.h>

namespace halvo::shell {
namespace {

constexpr std::array<std::string_view, 1> kSchemes{"halvo"};

}  // namespace

const AppConfig& app_config() {
  static const AppConfig config{
      .product_name = "Halvo",
      .version = "2.5.0",
      .identifier = "com.halvo.app",
      .description = "A Vessa App",
      .authors = "you",
      .window = {.label = "main", .title = "Halvo | Your Data - Simplified", .width = 1200.0, .height = 1000.0},
      .deep_link_schemes = kSchemes,
      .updater_endpoint = "https://raw.githubusercontent.com/halvo/halvo/main/updater.json",
  };
  return config;
}

std::string url_handler_desktop_file() { return fmt::format("{}.url-handler.desktop", app_config().identifier); }

}  // namespace halvo::shell
