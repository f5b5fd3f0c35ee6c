#include "domains/logging/entities/log_entry_json.h"

#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::log {
namespace {

constexpr std::array<std::string_view, 12> kVariants = {"api",   "ui",   "database",  "auth",     "health", "productivity",
                                                        "admin", "core", "smarthome", "settings", "system", "custom"};

std::string unknown_domain(std::string_view given) {
  return json::unknown_variant(given, kVariants.data(), kVariants.size());
}

}  // namespace

Result<LogDomain> read_log_domain(const json::Value& v) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (auto fixed = fixed_log_domain_from_name(s)) return *fixed;
    return fail(unknown_domain(s));
  }
  if (v.is_object()) {
    if (v.size() != 1) return fail(json::invalid_value("map", "map with a single key"));
    auto it = v.begin();
    if (it.key() == "custom") {
      if (!it.value().is_string()) return fail(json::invalid_type_text(it.value(), "a string"));
      return LogDomain::custom(it.value().get<std::string>());
    }
    auto fixed = fixed_log_domain_from_name(it.key());
    if (!fixed) return fail(unknown_domain(it.key()));
    if (!it.value().is_null()) return fail(json::invalid_type_text(it.value(), "unit"));
    return *fixed;
  }
  return fail(json::invalid_type_text(v, "string or map"));
}

json::Value log_domain_json(const LogDomain& d) {
  if (d.is_custom()) return json::Value{{"custom", d.custom_text()}};
  return json::Value(std::string(log_domain_name(d)));
}

std::string timestamp_text(Timestamp t) { return time::to_rfc3339_z(t); }

json::Value timestamp_json(const Timestamp& t) { return json::Value(timestamp_text(t)); }

json::Value optional_timestamp_json(const std::optional<Timestamp>& t) {
  return t ? timestamp_json(*t) : json::Value();
}

Result<Timestamp> read_timestamp(const json::Value& v) {
  HALVO_ASSIGN_OR_RETURN(auto t, read_optional_timestamp(v));
  if (!t) return fail(json::invalid_type("null", "a formatted date and time string or a unix timestamp"));
  return *t;
}

Result<std::optional<Timestamp>> read_optional_timestamp(const json::Value& v) {
  if (v.is_null()) return std::optional<Timestamp>{};
  if (!v.is_string())
    return fail(json::invalid_type_text(v, "a formatted date and time string or a unix timestamp"));
  HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339_lenient(v.get_ref<const std::string&>()));
  return std::optional<Timestamp>(t.instant);
}

std::string log_entry_json(const LogEntry& entry) { return json::to_text(entry); }

}  // namespace halvo::log

HALVO_JSON_RECORD_INSTANCE(halvo::log::LogScope);
HALVO_JSON_RECORD_INSTANCE(halvo::log::LogEntry);
