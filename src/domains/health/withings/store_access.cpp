/*
 * Reads a stored entry as text, keeping an absent key, which gives none, apart from a value of the
 * wrong type, which is an error.
 */
#include "domains/health/withings/store_access.h"

#include "support/result.h"

namespace halvo::withings {

Result<std::optional<std::string>> read_text_value(const json::Value* value) {
  if (!value) return std::optional<std::string>{};
  auto text = json::from_value<std::string>(*value);
  if (!text) return fail(text.error().context("Deserialize Error: "));
  return std::optional<std::string>(std::move(*text));
}

Result<std::optional<std::string>> load_text(std::string_view file, std::string_view key) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_store(file));
  auto value = store->get(key);
  // The pointer refers to the local value, which lives until the call has returned.
  return read_text_value(value ? &*value : nullptr);
}

}  // namespace halvo::withings
