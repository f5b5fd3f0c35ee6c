#pragma once
// The connection settings of the hosted database service, kept in the store
// file halvo_supabase_store.json: DATABASE_URL (the PostgreSQL URL of the
// pool), SUPABASE_URL (base address of the REST interface) and SUPABASE_KEY
// (its API key). Values are stored and handed out byte for byte; a member
// counts as set only when it holds a JSON string. Nothing here prints or logs
// a value or an error.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.h"

namespace halvo::config {

inline constexpr std::string_view kConnectionStoreFile = "halvo_supabase_store.json";

struct SupabaseConfig {
  std::string url;
  std::string key;
};

// (SUPABASE_URL, SUPABASE_KEY). Errors: "Store-Fehler: " + store error,
// "SUPABASE_URL fehlt", "SUPABASE_KEY fehlt" (the URL is checked first).
Result<SupabaseConfig> load_supabase_config();

// DATABASE_URL. Errors: "Store-Fehler: " + store error, "DATABASE_URL fehlt".
Result<std::string> read_database_url();

// Percent-encodes the password of a URL that does not parse: the password runs
// from the first ":" after "://" to the last "@". None when there is no "://",
// no ":" after it, or no "@" after that ":".
std::optional<std::string> normalize_database_url(std::string_view url);

// The connection commands' bodies (answers are JSON text).
Result<std::string> get_supabase_config_cmd();  // ["url","key"]
Result<std::string> set_supabase_config(const std::string& url, const std::string& key);
Result<std::string> get_database_url_cmd();  // "url"
Result<std::string> set_database_url(const std::string& url);
Result<std::string> debug_store_status();  // {"DATABASE_URL":..,"SUPABASE_KEY":..,"SUPABASE_URL":..}

}  // namespace halvo::config
