// The layouts of an export file:
//   json      an array of entries in their JSON form (indented by two blanks with pretty_print)
//   csv       a header line, then one line per entry (RFC 4180 quoting), context as JSON text
//   text      one line per entry: timestamp, level, domain and origin, message
//   logstash  one JSON object per line with @timestamp and @version, as log shippers read it
#include "domains/logging/commands/log_commands.h"
#include "domains/logging/entities/casing.h"

namespace halvo::log {
namespace {

std::string csv_field(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string_view or_empty(const std::optional<std::string>& s) { return s ? std::string_view(*s) : ""; }

std::string render_json(const std::vector<EntryPtr>& entries, bool pretty) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& e : entries) all.push_back(log_entry_value(*e));
  return all.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string render_csv(const std::vector<EntryPtr>& entries) {
  std::string out = "id,timestamp,level,domain,module,file,function,message,context\r\n";
  for (const auto& e : entries) {
    out += csv_field(e->id) + ',' + timestamp_text(e->timestamp) + ',' + std::string(log_level_name(e->level)) + ',' +
           csv_field(log_domain_name(e->domain)) + ',' + csv_field(or_empty(e->scope.module)) + ',' +
           csv_field(or_empty(e->scope.file)) + ',' + csv_field(or_empty(e->scope.function)) + ',' +
           csv_field(e->message) + ',' + csv_field(e->context.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
           "\r\n";
  }
  return out;
}

std::string render_text(const std::vector<EntryPtr>& entries) {
  std::string out;
  for (const auto& e : entries) {
    out += timestamp_text(e->timestamp);
    out += " [";
    out += upper_case(log_level_name(e->level));
    out += "] ";
    out += log_domain_name(e->domain);
    for (const auto* part : {&e->scope.module, &e->scope.file, &e->scope.function})
      if (*part) out += "/" + **part;
    out += ": ";
    out += e->message;
    out += '\n';
  }
  return out;
}

std::string render_logstash(const std::vector<EntryPtr>& entries) {
  std::string out;
  for (const auto& e : entries) {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["@timestamp"] = timestamp_text(e->timestamp);
    line["@version"] = "1";
    line["message"] = e->message;
    line["level"] = std::string(log_level_name(e->level));
    line["domain"] = std::string(log_domain_name(e->domain));
    line["module"] = e->scope.module ? nlohmann::ordered_json(*e->scope.module) : nullptr;
    line["file"] = e->scope.file ? nlohmann::ordered_json(*e->scope.file) : nullptr;
    line["function"] = e->scope.function ? nlohmann::ordered_json(*e->scope.function) : nullptr;
    line["id"] = e->id;
    line["source"] = e->source;
    line["context"] = nlohmann::ordered_json::parse(e->context.dump());
    out += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += '\n';
  }
  return out;
}

}  // namespace

std::string render_export(std::string_view format, const std::vector<EntryPtr>& entries, bool pretty) {
  if (format == "csv") return render_csv(entries);
  if (format == "text") return render_text(entries);
  if (format == "logstash") return render_logstash(entries);
  return render_json(entries, pretty);
}

}  // namespace halvo::log
