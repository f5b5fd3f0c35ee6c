/*
 * Loads and saves the chat settings across two places, the credential store for the key and a
 * store file for the rest. Reading starts from the defaults in ChatGPTConfig and overwrites just
 * what it finds in usable form. Saving prepares both changes first and then commits them in one
 * call, so key and settings stay in step.
 */
#include "domains/admin/git/commit/ai/chat_settings.h"

#include <cmath>
#include <optional>

#include "platform/paths/paths.h"
#include "platform/secrets/credentials.h"
#include "platform/store/store.h"
#include "support/result.h"

namespace halvo::commit {
namespace {

// The stored key; an unreadable credential store counts as holding none.
std::optional<std::string> stored_key() {
  auto key = secrets::read_credential(kChatKeyCredential);
  // No value here is what lets read_chatgpt_config look for a key in the settings file.
  if (!key) return std::nullopt;
  return *key;
}

// A member that is absent or of the wrong type leaves the value already in `out`.
void read_fields(const store::Store& s, ChatGPTConfig& out) {
  if (auto v = s.get("model"); v && v->is_string()) out.model = v->get<std::string>();
  // Negative and fractional numbers are passed over, and a larger integer keeps its low 32 bits:
  // 4294967297 becomes 1.
  if (auto v = s.get("max_tokens"); v && v->is_number_integer() && (v->is_number_unsigned() || *v >= 0))
    out.max_tokens = static_cast<std::uint32_t>(v->get<std::uint64_t>() & 0xFFFFFFFFu);
  if (auto v = s.get("temperature"); v && v->is_number()) out.temperature = static_cast<float>(v->get<double>());
  if (auto v = s.get("enabled"); v && v->is_boolean()) out.enabled = v->get<bool>();
}

}  // namespace

Result<ChatGPTConfig> read_chatgpt_config() {
  // The one step whose failure is returned; later ones fall back to defaults.
  HALVO_TRY(paths::app_data_dir());
  ChatGPTConfig out;
  auto key = stored_key();
  // Filled in before the file is opened, so a stored key survives a damaged settings file.
  if (key) out.api_key = *key;
  // A damaged file cannot be opened: it reads as the defaults.
  auto s = store::Store::open(kChatSettingsFile);
  if (!s || !(*s)->reload()) return out;
  // A key from the credential store wins over one in the file.
  if (!key)
    if (auto v = (*s)->get("api_key"); v && v->is_string()) out.api_key = v->get<std::string>();
  read_fields(**s, out);
  return out;
}

Status save_chatgpt_config(const ChatGPTConfig& config) {
  // JSON has no form for NaN or infinity, so this is refused before either store is touched.
  if (!std::isfinite(config.temperature)) return fail("Temperature is out of range");
  HALVO_ASSIGN_OR_RETURN(auto s, store::Store::open(kChatSettingsFile));
  HALVO_ASSIGN_OR_RETURN(auto key, config.api_key.empty() ? secrets::credential_deleted(kChatKeyCredential)
                                    : secrets::credential_written(kChatKeyCredential, config.api_key));
  // The key and the settings it is used with are written as one: both files, or neither.
  auto saved = store::save_together({std::move(key),
                                     {std::move(s),
                                      {{"model", config.model},
                                       {"max_tokens", config.max_tokens},
                                       {"temperature", static_cast<double>(config.temperature)},
                                       {"enabled", config.enabled},
                                       {"api_key", std::nullopt}}}});
  if (saved) return {};
  // The index follows the order of the list given to save_together: 0 is the credential entry,
  // which gets its own wording. Reordering the list would swap the messages.
  if (saved.error().store == 0) return fail(secrets::credential_save_error(saved.error().error));
  return fail(std::move(saved.error().error));
}

}  // namespace halvo::commit

HALVO_JSON_RECORD_INSTANCE(halvo::commit::ChatGPTConfig);
