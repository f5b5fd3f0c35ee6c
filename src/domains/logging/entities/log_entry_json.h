#pragma once
// JSON forms of the log vocabulary: levels and domains (read strictly from requests), and the
// entry as the window and the log commands see it.
#include <memory>

#include "domains/logging/entities/log_entry.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::log {

// "debug" ... "error"; a custom domain as {"custom": text}.
Result<LogDomain> read_log_domain(const json::Value& v);
json::Value log_domain_json(const LogDomain& d);

json::Value timestamp_json(const Timestamp& t);
Result<Timestamp> read_timestamp(const json::Value& v);
json::Value optional_timestamp_json(const std::optional<Timestamp>& t);
// RFC 3339 with any offset, taken as its UTC instant; null reads as none.
Result<std::optional<Timestamp>> read_optional_timestamp(const json::Value& v);

}  // namespace halvo::log

template <>
struct halvo::json::EnumNames<halvo::log::LogLevel> {
  static constexpr std::array<std::pair<halvo::log::LogLevel, std::string_view>, 4> values{
      {{halvo::log::LogLevel::Debug, "debug"},
       {halvo::log::LogLevel::Info, "info"},
       {halvo::log::LogLevel::Warn, "warn"},
       {halvo::log::LogLevel::Error, "error"}}};
};

template <>
struct halvo::json::Codec<halvo::log::LogDomain>
    : halvo::json::ValueCodec<halvo::log::LogDomain, halvo::log::read_log_domain, halvo::log::log_domain_json> {};

HALVO_JSON_EXTERN_RECORD_OF(halvo::log, LogScope, HALVO_FIELDS(domain, module, file, function, line));

HALVO_JSON_EXTERN_RECORD_OF(
    halvo::log, LogEntry, HALVO_FIELDS(id),
    field("timestamp", &C::timestamp).read_with(halvo::log::read_timestamp).write_with(halvo::log::timestamp_json),
    HALVO_FIELDS(level, domain, scope, message, context, source, session_id, request_id, component, duration_ms,
                 stack_trace));

// Stored entries are shared; they are written as the entry they point to.
template <>
struct halvo::json::Codec<std::shared_ptr<const halvo::log::LogEntry>> {
  using P = std::shared_ptr<const halvo::log::LogEntry>;
  template <class In>
  static ReadResult<P> read(In& in) {
    HALVO_ASSIGN_OR_RETURN(auto r, Codec<halvo::log::LogEntry>::read(in));
    return std::make_shared<const halvo::log::LogEntry>(std::move(r));
  }
  static ReadResult<P> read(const ValueIn& in) { return read<const ValueIn>(in); }
  static void write(std::string& out, const std::shared_ptr<const halvo::log::LogEntry>& e) {
    if (e)
      Codec<halvo::log::LogEntry>::write(out, *e);
    else
      out += "null";
  }
  static Value to_value(const std::shared_ptr<const halvo::log::LogEntry>& e) {
    return e ? Codec<halvo::log::LogEntry>::to_value(*e) : Value();
  }
};
