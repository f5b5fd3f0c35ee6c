#pragma once
// Store files of the Withings commands with their error prefixes:
// "Store Build Error: " when a file cannot be opened or read,
// "Store Save Error: " when it cannot be written.
#include <memory>
#include <string>
#include <string_view>

#include "platform/store/store.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::withings {

inline Result<store::StoreHandle> open_store(std::string_view file) {
  auto store = store::Store::open(file);
  if (!store) return fail(store.error().context("Store Build Error: "));
  return store;
}

// The answer of a store's save (save(), set_and_save(), ...) with the prefix of a failed one.
inline Status saved_store(Status saved) {
  if (!saved) return fail(saved.error().context("Store Save Error: "));
  return {};
}

// A stored value as text: none for a null pointer (the key is absent); a value
// that is no JSON string fails with "Deserialize Error: " and the reader's message.
Result<std::optional<std::string>> read_text_value(const json::Value* value);

// The text under `key` of `file`: none when the key is absent; a value that is
// no JSON string fails with "Deserialize Error: " and the reader's message.
Result<std::optional<std::string>> load_text(std::string_view file, std::string_view key);

}  // namespace halvo::withings
