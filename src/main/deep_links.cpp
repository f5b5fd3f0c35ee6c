#include "main/deep_links.h"

#include "domains/health/withings/oauth_store.h"
#include "domains/logging/log.h"
#include "platform/http/url.h"
#include "platform/shell/answer.h"
#include "platform/shell/events.h"
#include "support/json/value.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::app {
namespace {

constexpr std::string_view kCallbackEvent = "withings-oauth-callback";
constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

std::optional<std::string> first_value(const std::string& query, std::string_view key) {
  for (auto& [k, v] : text::form_decode_pairs(query))
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace

Result<std::optional<OAuthCallback>> match_withings_callback(std::string_view text) {
  HALVO_ASSIGN_OR_RETURN(auto url, http::parse_url(text));
  if (url.scheme != "halvo" || url.host != "oauth" || url.pathname() != "/withings/callback" || !url.query)
    return std::optional<OAuthCallback>{};
  auto code = first_value(*url.query, "code");
  if (!code) return std::optional<OAuthCallback>{};
  return std::optional<OAuthCallback>(OAuthCallback{std::move(*code), first_value(*url.query, "state")});
}

std::optional<std::string> kept_withings_oauth_state() {
  auto kept = withings::load_withings_oauth_state();
  return kept ? std::move(*kept) : std::nullopt;
}

bool deliver_withings_callback(const OAuthCallback& callback, const Console& console) {
  auto kept = kept_withings_oauth_state();
  if (!kept || !callback.state || *callback.state != *kept) {
    std::string why = !kept            ? "no sign-in is waiting for one"
                      : !callback.state ? "the link carries no state"
                                        : "its state does not match the sign-in";
    console.err("⚠️ Ignored Withings OAuth callback: " + why);
    log::warn("health", {"withings", "deep_links", "deliver_withings_callback"},
              "Ignored Withings OAuth callback: " + why);
    return false;
  }
  shell::emit(kCallbackEvent, shell::answer(callback.code));
  return true;
}

void second_instance_handler(shell::App& app, const std::vector<std::string>& args, const Console& console) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("halvo://")) continue;
    auto cb = match_withings_callback(arg);
    if (!cb) {
      console.err("❌ Failed to parse URL: " + arg);
      continue;
    }
    if (*cb) deliver_withings_callback(**cb, console);
  }
  if (auto* w = app.window("main")) {
    w->focus();
    w->show();
    w->unminimize();
  }
}

void handle_deep_link_urls(std::string_view payload_json, const Console& console) {
  auto urls = json::Value::parse(payload_json, nullptr, false);
  if (!urls.is_array()) return;
  for (const auto& u : urls) {
    if (!u.is_string()) return;
  }
  for (const auto& u : urls) {
    auto cb = match_withings_callback(u.get<std::string>());
    if (cb && *cb) deliver_withings_callback(**cb, console);
  }
}

void listen_for_deep_links(const Console& console) {
  shell::subscribe([console](const shell::Event& e) {
    if (e.name == kDeepLinkEvent) handle_deep_link_urls(e.payload, console);
  });
}

}  // namespace halvo::app
