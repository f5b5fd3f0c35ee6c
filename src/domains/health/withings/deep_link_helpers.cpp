/*
 * Asks the desktop which program handles the scheme, rehearses the OAuth callback with fixed
 * values, and hands addresses of permitted schemes to the opener.
 */
#include "domains/health/withings/deep_link_helpers.h"

#include <array>

#include "domains/health/withings/oauth_store.h"
#include "platform/http/url.h"
#include "platform/shell/app_config.h"
#include "support/text/text.h"

namespace halvo::withings {

bool check_deep_link_registry(process::Runner& runner) {
  process::Command cmd;
  cmd.program = "xdg-mime";
  cmd.args = {"query", "default", "x-scheme-handler/halvo"};
  cmd.timeout = std::chrono::seconds(10);
  cmd.output_limit = 64 * 1024;
  auto outcome = runner.run(cmd);
  if (!outcome || !outcome->success()) return false;
  // xdg-mime ends its answer with a newline, so the output is trimmed before the exact comparison.
  return text::trim(outcome->out) == shell::url_handler_desktop_file();
}

Status test_deep_link(const time::Clock& clock) {
  // The state has to be saved first, since accept_oauth_code compares against the stored one and
  // uses it up.
  if (auto saved = save_withings_oauth_state(kDummyState); !saved) return saved;
  return accept_oauth_code(kDummyCode, kDummyState, clock);
}

Status shell_open(opener::Opener& opener, std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  auto parsed = http::parse_url(url);
  if (!parsed) return fail(parsed.error().context("Failed to open URL: invalid URL: "));
  // Only the scheme is taken from the parsed form; the opener receives the original text.
  if (std::find(kSchemes.begin(), kSchemes.end(), parsed->scheme) == kSchemes.end())
    return fail("Failed to open URL: unsupported scheme");
  if (auto opened = opener.open(url); !opened) return fail(opened.error().context("Failed to open URL: "));
  return {};
}

}  // namespace halvo::withings
