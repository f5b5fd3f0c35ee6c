#include "main/deep_links.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "domains/logging/log.h"
#include "platform/shell/answer.h"
#include "platform/shell/events.h"
#include "platform/store/store.h"
#include "support/text/text.h"

namespace halvo::app {
namespace {

constexpr std::string_view kCallbackEvent = "withings-oauth-callback";
constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";
constexpr std::string_view kOAuthStore = "halvo_withings_oauth_store.json";

bool forbidden_host_char(unsigned char c) {
  if (c <= 0x20 || c == 0x7f) return true;
  switch (c) {
    case '#': case '/': case ':': case '<': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

std::optional<std::string> first_value(const std::string& query, std::string_view key) {
  for (auto& [k, v] : text::form_decode_pairs(query))
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view text) {
  ParsedUrl url;
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return fail("relative URL without a base");
  std::string_view scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return fail("relative URL without a base");
  for (unsigned char c : scheme)
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return fail("relative URL without a base");
  url.scheme = text::to_ascii_lower(scheme);
  std::string_view rest = text.substr(colon + 1);
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    url.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority;
    if (auto pc = authority.rfind(':'); pc != std::string_view::npos) {
      host = authority.substr(0, pc);
      for (unsigned char c : authority.substr(pc + 1))
        if (!std::isdigit(c)) return fail("invalid port number");
    }
    for (unsigned char c : host)
      if (forbidden_host_char(c)) return fail("invalid domain character");
    url.host = std::string(host);
  }
  url.path = std::string(rest);
  return url;
}

std::optional<OAuthCallback> match_withings_callback(const ParsedUrl& url) {
  if (url.scheme != "halvo" || url.host != "oauth" || url.path != "/withings/callback" || !url.query)
    return std::nullopt;
  auto code = first_value(*url.query, "code");
  if (!code) return std::nullopt;
  return OAuthCallback{std::move(*code), first_value(*url.query, "state")};
}

std::optional<std::string> kept_withings_oauth_state() {
  auto store = store::Store::open(kOAuthStore);
  if (!store) return std::nullopt;
  auto v = (*store)->get("oauth_state");
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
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
    auto url = parse_url(arg);
    if (!url) {
      console.err("❌ Failed to parse URL: " + arg);
      continue;
    }
    if (auto cb = match_withings_callback(*url)) deliver_withings_callback(*cb, console);
  }
  if (auto* w = app.window("main")) {
    w->focus();
    w->show();
    w->unminimize();
  }
}

void handle_deep_link_urls(std::string_view payload_json, const Console& console) {
  auto urls = nlohmann::json::parse(payload_json, nullptr, false);
  if (!urls.is_array()) return;
  for (const auto& u : urls) {
    if (!u.is_string()) return;
  }
  for (const auto& u : urls) {
    auto url = parse_url(u.get<std::string>());
    if (!url) continue;
    if (auto cb = match_withings_callback(*url)) deliver_withings_callback(*cb, console);
  }
}

void listen_for_deep_links(const Console& console) {
  shell::subscribe([console](const shell::Event& e) {
    if (e.name == kDeepLinkEvent) handle_deep_link_urls(e.payload, console);
  });
}

}  // namespace halvo::app
