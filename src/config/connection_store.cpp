/*
 * Reads and writes the connection settings, opening the store on every call so that no value is
 * cached here. The loaders turn a missing or non-string member into an error, and the get commands
 * wrap what they return as JSON text. The database URL is the one value examined before it is
 * stored: it must parse, if need be after its password has been encoded. The status command
 * reports on all members even when some are missing.
 */
#include "config/connection_store.h"

#include "platform/http/url.h"
#include "platform/store/store.h"
#include "support/json/value.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::config {
namespace {

using OrderedJson = json::OrderedValue;

// A member counts only when it holds a JSON string.
std::optional<std::string> string_member(const store::Store& s, std::string_view key) {
  auto v = s.get(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// Describes a value without revealing it: a stored "abcd" gives "[VORHANDEN - 4 Zeichen]". The
// caller chooses the marker for a value that is not a string.
std::string presence_with_length(const std::optional<json::Value>& v, std::string_view not_string) {
  if (!v) return "[FEHLT]";
  if (!v->is_string()) return std::string(not_string);
  return "[VORHANDEN - " + std::to_string(v->get_ref<const std::string&>().size()) + " Zeichen]";
}

}  // namespace

Result<SupabaseConfig> load_supabase_config() {
  auto s = store::Store::open(kConnectionStoreFile);
  if (!s) return fail(s.error().context("Store-Fehler: "));
  auto url = string_member(**s, "SUPABASE_URL");
  if (!url) return fail("SUPABASE_URL fehlt");
  auto key = string_member(**s, "SUPABASE_KEY");
  if (!key) return fail("SUPABASE_KEY fehlt");
  return SupabaseConfig{std::move(*url), std::move(*key)};
}

Result<std::string> read_database_url() {
  auto s = store::Store::open(kConnectionStoreFile);
  if (!s) return fail(s.error().context("Store-Fehler: "));
  auto url = string_member(**s, "DATABASE_URL");
  if (!url) return fail("DATABASE_URL fehlt");
  return std::move(*url);
}

std::optional<std::string> normalize_database_url(std::string_view url) {
  const auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string_view prefix = url.substr(0, sep + 3);
  const std::string_view rest = url.substr(sep + 3);
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view user = rest.substr(0, colon);
  const std::string_view tail = rest.substr(colon + 1);
  const auto at = tail.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view password = tail.substr(0, at);
  const std::string_view host = tail.substr(at + 1);
  return std::string(prefix) + std::string(user) + ":" + text::percent_encode(password) + "@" + std::string(host);
}

Result<std::string> get_supabase_config_cmd() {
  HALVO_ASSIGN_OR_RETURN(auto c, load_supabase_config());
  return OrderedJson::array({c.url, c.key}).dump();
}

// Both members go into a single save_changes call, so address and key are handed over as a pair.
Result<std::string> set_supabase_config(const std::string& url, const std::string& key) {
  auto s = store::Store::open(kConnectionStoreFile);
  if (!s) return fail(s.error().context("Store Build Error: "));
  if (auto saved = (*s)->save_changes({{"SUPABASE_URL", url}, {"SUPABASE_KEY", key}}); !saved)
    return fail(saved.error().context("Save Error: "));
  return std::string("null");
}

Result<std::string> get_database_url_cmd() {
  HALVO_ASSIGN_OR_RETURN(auto url, read_database_url());
  return OrderedJson(url).dump();
}

Result<std::string> set_database_url(const std::string& url) {
  std::string value;
  if (http::parse_url(url)) {
    value = url;  // stored as given, not as the parser would write it
  } else {
    // Only a URL that failed to parse gets here, so one that already parses never has its password
    // encoded again.
    auto rewritten = normalize_database_url(url);
    if (!rewritten) return fail("Konnte Passwort nicht encodieren");
    if (!http::parse_url(*rewritten)) return fail("URL nach Encoding immer noch ungültig");
    value = std::move(*rewritten);
  }
  // The store is opened only once the value has passed, so a rejected URL leaves the earlier one
  // in place.
  auto s = store::Store::open(kConnectionStoreFile);
  if (!s) return fail(s.error().context("Store Build Error: "));
  if (auto saved = (*s)->set_and_save("DATABASE_URL", value); !saved) return fail(saved.error().context("Save Error: "));
  return std::string("null");
}

Result<std::string> debug_store_status() {
  auto s = store::Store::open(kConnectionStoreFile);
  if (!s) return fail(s.error().context("Store Build Error: "));
  const auto db_url = (*s)->get("DATABASE_URL");
  const auto key = (*s)->get("SUPABASE_KEY");
  const auto url = (*s)->get("SUPABASE_URL");
  OrderedJson out = OrderedJson::object();
  out["DATABASE_URL"] = presence_with_length(db_url, "[NICHT-STRING]");
  // A key that is not a string is reported as merely present, without a length.
  out["SUPABASE_KEY"] = presence_with_length(key, "[VORHANDEN]");
  if (!url) {
    out["SUPABASE_URL"] = "[FEHLT]";
  } else if (!url->is_string()) {
    out["SUPABASE_URL"] = "[NICHT-STRING]";
  } else {
    // The address is shown in full, unlike the other two members, which appear only as markers.
    out["SUPABASE_URL"] = url->get<std::string>();
  }
  return out.dump();
}

}  // namespace halvo::config
