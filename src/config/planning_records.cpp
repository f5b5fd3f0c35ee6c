/*
 * Converts a WorkspaceConfig to and from its JSON form, in which the settings and the workspaces
 * are members of one object. Both readers, one for a parsed Value and one for text, decode the
 * settings when met and set the other members aside until the object has been walked. Both writers
 * leave out workspaces whose name would clash with the settings key.
 */
#include "config/planning_records.h"

#include <vector>

#include "support/result.h"

namespace halvo::config {

bool is_reserved_workspace_name(std::string_view name) { return name == "settings" || name == "Settings"; }

}  // namespace halvo::config

namespace halvo::json {
namespace {

using halvo::config::AspectMap;
using halvo::config::Settings;
using halvo::config::WorkspaceConfig;

constexpr std::string_view settings_key = "settings";

// Both spellings count as one key, so an object holding "settings" and "Settings" is refused as a
// duplicate.
bool is_settings_key(std::string_view k) { return k == "settings" || k == "Settings"; }

}  // namespace

ReadResult<WorkspaceConfig> Codec<WorkspaceConfig>::read(const ValueIn& in) {
  if (!in.v.is_object()) return std::unexpected(in.invalid_type("struct WorkspaceConfig"));
  HALVO_TRY(in.enter());
  WorkspaceConfig out;
  bool have_settings = false;
  // Points into the object being read, which stays unchanged until the second loop is done;
  // nothing is copied.
  std::vector<std::pair<const std::string*, const Value*>> aside;
  for (const auto& [k, v] : in.v.get_ref<const Value::object_t&>()) {
    if (is_settings_key(k)) {
      if (have_settings) return read_error(duplicate_field(settings_key));
      HALVO_ASSIGN_OR_RETURN(auto s, Codec<Settings>::read(in.child(v)));
      out.settings = s;
      have_settings = true;
    } else {
      aside.emplace_back(&k, &v);
    }
  }
  // {"settings":{}} passes and gives five zeros, while {} fails here, before the fields of a
  // workspace are looked at.
  if (!have_settings) return read_error(missing_field(settings_key));
  for (const auto& [name, v] : aside) {
    HALVO_ASSIGN_OR_RETURN(auto aspects, Codec<AspectMap>::read(ValueIn{*v, true, in.depth - 1}));
    out.workspaces.insert_or_assign(*name, std::move(aspects));
  }
  return out;
}

ReadResult<WorkspaceConfig> Codec<WorkspaceConfig>::read(TextIn& in) {
  int c = in.peek_ws();
  if (c == -1) return in.peek_fail(Syntax::eof_value);
  if (c != '{') {
    auto e = in.invalid_type("struct WorkspaceConfig");
    return std::unexpected(std::move(e));
  }
  HALVO_TRY(in.enter());
  in.eat();
  // A lambda, so that an early return from a failed read still reaches the leave() and end_map()
  // calls below.
  auto visit = [&]() -> ReadResult<WorkspaceConfig> {
    WorkspaceConfig out;
    bool have_settings = false;
    std::vector<std::pair<std::string, std::string_view>> aside;
    std::string scratch;
    bool is_settings = false;
    auto check = [&](std::string_view k) -> ReadStatus {
      // `value` relies on this flag, so `check` has to run first for the same key.
      is_settings = is_settings_key(k);
      if (is_settings && have_settings) return read_error(duplicate_field(settings_key));
      return {};
    };
    auto value = [&](std::string_view k) -> ReadStatus {
      if (is_settings) {
        HALVO_ASSIGN_OR_RETURN(auto s, Codec<Settings>::read(in));
        out.settings = s;
        have_settings = true;
        return {};
      }
      // `k` is only a view and may point into `scratch`, so the key is copied to last until the
      // loop below.
      std::string key(k);
      HALVO_ASSIGN_OR_RETURN(auto span, in.capture());
      aside.emplace_back(std::move(key), span);
      return {};
    };
    HALVO_TRY(in.members(scratch, check, value));
    if (!have_settings) return read_error(missing_field(settings_key));
    for (auto& [name, span] : aside) {
      // The set-aside text was checked when it was captured; its reading errors carry the
      // position of the whole configuration.
      TextIn sub(span, 1 << 20, true);
      auto aspects = Codec<AspectMap>::read(sub);
      if (!aspects) return read_error(std::move(aspects.error().msg));
      // A repeated name replaces the earlier one whole: "A" with aspect x, then "A" with aspect y,
      // leaves only y. Both are still decoded, so an error in the first fails the read.
      out.workspaces.insert_or_assign(std::move(name), std::move(*aspects));
    }
    return out;
  };
  auto r = visit();
  in.leave();
  auto e = in.end_map();
  // An error at the closing brace counts only if the members were read; otherwise the earlier
  // error stays.
  if (r && !e) r = std::unexpected(std::move(e.error()));
  if (!r) in.fix(r.error());
  return r;
}

void Codec<WorkspaceConfig>::write(std::string& out, const WorkspaceConfig& x) {
  out += "{\"settings\":";
  Codec<Settings>::write(out, x.settings);
  for (const auto& [name, aspects] : x.workspaces) {
    // Written out, this name would be a second settings key, and the readers would refuse the
    // document.
    if (config::is_reserved_workspace_name(name)) continue;
    out += ',';
    append_string(out, name);
    out += ':';
    Codec<AspectMap>::write(out, aspects);
  }
  out += '}';
}

Value Codec<WorkspaceConfig>::to_value(const WorkspaceConfig& x) {
  Value v = Value::object();
  auto& o = v.get_ref<Value::object_t&>();
  o.insert_or_assign(std::string(settings_key), Codec<Settings>::to_value(x.settings));
  for (const auto& [name, aspects] : x.workspaces) {
    // Here a workspace named "settings" would overwrite the settings entry just inserted.
    if (config::is_reserved_workspace_name(name)) continue;
    o.insert_or_assign(name, Codec<AspectMap>::to_value(aspects));
  }
  return v;
}

}  // namespace halvo::json

HALVO_JSON_RECORD_INSTANCE(halvo::config::AspectConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::config::Settings);
