// The layouts of an export file:
//   json      an array of entries in their JSON form (one entry per line with pretty_print)
//   csv       a header line, then one line per entry (RFC 4180 quoting), context as JSON text
//   text      one line per entry: timestamp, level, domain and origin, message; line breaks and
//             other control characters inside them written as \n, \r, \t or \u{hex}, so no
//             entry can make a line that reads as another entry
//   logstash  one JSON object per line with @timestamp and @version, as log shippers read it
#include "domains/logging/commands/log_commands.h"
#include "domains/logging/entities/log_entry_json.h"
#include "support/text/text.h"

#include <fmt/format.h>

namespace halvo::log {
namespace {

struct LogstashLine {
  std::string timestamp;
  std::string version = "1";
  std::string message;
  LogLevel level;
  std::string domain;
  std::optional<std::string> module, file, function;
  std::string id;
  std::string source;
  json::Value context;
};

}  // namespace
}  // namespace halvo::log

HALVO_JSON_RECORD_OF(halvo::log, LogstashLine, field("@timestamp", &C::timestamp), field("@version", &C::version),
                     HALVO_FIELDS(message, level, domain, module, file, function, id, source, context));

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
  if (!pretty) return json::to_text(entries) + "\n";
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    out += log_entry_json(*entries[i]);
  }
  out += entries.empty() ? "]\n" : "\n]\n";
  return out;
}

std::string render_csv(const std::vector<EntryPtr>& entries) {
  std::string out = "id,timestamp,level,domain,module,file,function,message,context\r\n";
  for (const auto& e : entries) {
    out += csv_field(e->id) + ',' + timestamp_text(e->timestamp) + ',' + std::string(log_level_name(e->level)) + ',' +
           csv_field(log_domain_name(e->domain)) + ',' + csv_field(or_empty(e->scope.module)) + ',' +
           csv_field(or_empty(e->scope.file)) + ',' + csv_field(or_empty(e->scope.function)) + ',' +
           csv_field(e->message) + ',' + csv_field(json::write(e->context)) +
           "\r\n";
  }
  return out;
}

// `s` on one line: control characters (C0, DEL, C1) and the Unicode line and
// paragraph separators escaped; a backslash before "n", "r", "t" or "u" is
// doubled so that an escape can never be faked.
void append_one_line(std::string& out, std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t start = pos;
    auto c = text::decode_utf8(s, pos);
    if (!c) {
      out.append(s.substr(start, pos - start));  // left as it was
      continue;
    }
    switch (*c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\\':
        out += pos < s.size() && (s[pos] == 'n' || s[pos] == 'r' || s[pos] == 't' || s[pos] == 'u' || s[pos] == '\\')
                   ? "\\\\"
                   : "\\";
        continue;
      default: break;
    }
    if (*c < 0x20 || (*c >= 0x7F && *c < 0xA0) || *c == 0x2028 || *c == 0x2029)
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(*c));
    else
      out.append(s.substr(start, pos - start));
  }
}

std::string render_text(const std::vector<EntryPtr>& entries) {
  std::string out;
  for (const auto& e : entries) {
    out += timestamp_text(e->timestamp);
    out += " [";
    out += text::to_upper(log_level_name(e->level));
    out += "] ";
    out += log_domain_name(e->domain);
    for (const auto* part : {&e->scope.module, &e->scope.file, &e->scope.function})
      if (*part) {
        out += '/';
        append_one_line(out, **part);
      }
    out += ": ";
    append_one_line(out, e->message);
    out += '\n';
  }
  return out;
}

std::string render_logstash(const std::vector<EntryPtr>& entries) {
  std::string out;
  for (const auto& e : entries) {
    LogstashLine line{timestamp_text(e->timestamp), "1", e->message, e->level, std::string(log_domain_name(e->domain)),
                      e->scope.module, e->scope.file, e->scope.function, e->id, e->source, e->context};
    out += json::to_text(line);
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
