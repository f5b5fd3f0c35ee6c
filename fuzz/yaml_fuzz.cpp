// The YAML reader and the scalar writer: whatever the input, no crash and a
// bounded cost (aliases included); what reads is written back in block style
// with the writer's scalars and must read back as the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/yaml/yaml.h"

namespace {

using halvo::json::Value;
namespace yaml = halvo::yaml;

std::string inline_form(const Value& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number_float()) return yaml::float_text(v.get<double>());
  if (v.is_string()) return yaml::scalar(v.get<std::string>());
  return v.is_object() ? "{}" : "[]";
}

// The node that follows "key:" or "-" (or stands alone at the root when indent is 0).
void write_node(std::string& out, const Value& v, int indent) {
  if (!v.is_structured() || v.empty()) {
    out += ' ' + inline_form(v) + '\n';
    return;
  }
  out += '\n';
  if (v.is_object()) {
    for (const auto& [k, child] : v.items()) {
      out += yaml::key(k, indent);
      write_node(out, child, indent + 2);
    }
  } else {
    for (const auto& child : v) {
      out.append(indent, ' ');
      out += '-';
      write_node(out, child, indent + 2);
    }
  }
}

std::string write_document(const Value& v) {
  if (!v.is_structured() || v.empty()) return inline_form(v) + '\n';
  std::string out;
  write_node(out, v, 0);
  return out.substr(1);
}

bool same(const Value& a, const Value& b) {
  if (a.is_number_float() && b.is_number_float() && std::isnan(a.get<double>())) return std::isnan(b.get<double>());
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, child] : a.items())
      if (!b.contains(k) || !same(child, b[k])) return false;
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  yaml::Limits limits;
  limits.max_nodes = 100'000;  // the default bound is tried by the tests; here, speed
  auto doc = yaml::parse(text, limits);
  // The same text with its first list's items as text places: aliases and anchors take that road.
  (void)yaml::parse(text, [](const yaml::Path& p) { return p.size() == 2; }, limits);
  if (!doc) return 0;
  std::string written = write_document(doc->value);
  auto again = yaml::parse(written);
  if (!again) {
    fprintf(stderr, "written YAML does not read:\n%s\n%s\n", written.c_str(), again.error().text().c_str());
    std::abort();
  }
  if (!same(again->value, doc->value)) {
    fprintf(stderr, "written YAML reads back otherwise:\n%s\n", written.c_str());
    std::abort();
  }
  return 0;
}
