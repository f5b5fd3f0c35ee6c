/*
 * Reads a scope rule set from YAML and writes one back. Parsing uses the record descriptions of
 * the JSON layer to learn what each path should hold, which settles which scalars are text, which
 * repeated keys are errors and what an empty value means. The adjusted value tree then goes
 * through the ordinary JSON reader. The writer lists the fields by hand, so a field added to the
 * records must be added there and, outside the policy, to the comparison at the end; the path
 * lookup finds it by itself.
 */
#include "domains/admin/git/commit/scopes/scope_config_yaml.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>
#include <fmt/format.h>

#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/yaml/yaml.h"

namespace halvo::commit {
namespace {

using json::Value;
using yaml::Path;

// What stands at a path of the document, found from the record descriptions:
// a record (with its field names), the scope map, a list of strings (required,
// or optional: absent when empty), an item of such a list, or anything else.
struct Spot {
  enum Kind { record, map, list, optional_list, string_item, other } kind = other;
  // Null for the other kinds, so test kind before calling it.
  bool (*has_field)(std::string_view key) = nullptr;  // for a record
};

template <class M>
constexpr bool is_string_list = std::is_same_v<M, std::vector<std::string>>;
template <class M>
constexpr bool is_optional_string_list = std::is_same_v<M, std::optional<std::vector<std::string>>>;
template <class M>
constexpr bool is_string_map = false;
// Matches the scope map, whose keys are free names rather than field names.
template <class V>
constexpr bool is_string_map<std::unordered_map<std::string, V>> = true;
// True for a type with a JSON record description, so nested records are walked without being named
// here.
template <class M>
constexpr bool is_record = requires { json::Record<M>::fields; };

template <class T>
bool has_field(std::string_view key) {
  // The fold goes over the field descriptions; once one has matched, the short circuit skips the
  // remaining comparisons.
  bool found = false;
  std::apply([&](const auto&... f) { ((found = found || f.key == key), ...); }, json::Record<T>::fields);
  return found;
}

// Declared ahead because the two templates call each other: a record asks for its member's spot,
// and that member may be a record again.
template <class M>
Spot spot_of(const Path& p, std::size_t i);

template <class T>
Spot spot_in_record(const Path& p, std::size_t i) {
  // The path ends at this record itself; an empty path thus names the whole ScopeConfig.
  if (i == p.size()) return {Spot::record, &has_field<T>};
  Spot out;
  bool found = false;
  auto visit = [&](const auto& f) {
    if (found || f.key != p[i]) return;
    found = true;
    // Goes on with the member's type and the rest of the path. A key that matches no field leaves
    // out at its default kind, other.
    out = spot_of<typename std::decay_t<decltype(f)>::Member>(p, i + 1);
  };
  std::apply([&](const auto&... f) { (visit(f), ...); }, json::Record<T>::fields);
  return out;
}

// Walks the types along the path. For scopes, ui, globs, 0 the record step finds scopes, the map
// step passes over ui, the next record step finds globs, and with one element left the list step
// answers string_item. Without the 0 it answers list.
template <class M>
Spot spot_of(const Path& p, std::size_t i) {
  if constexpr (is_string_list<M> || is_optional_string_list<M>) {
    if (i == p.size()) return {is_string_list<M> ? Spot::list : Spot::optional_list};
    if (i + 1 == p.size()) return {Spot::string_item};
    return {};
  } else if constexpr (is_string_map<M>) {
    if (i == p.size()) return {Spot::map};
    // The element at i is a scope name. Any name is accepted, so it is passed over and the walk
    // goes on in the value type.
    return spot_of<typename M::mapped_type>(p, i + 1);
  } else if constexpr (is_record<M>) {
    return spot_in_record<M>(p, i);
  } else {
    return {};
  }
}

Spot spot_at(const Path& p) { return spot_in_record<ScopeConfig>(p, 0); }

// The items of the string lists: any scalar there is a string, `404` and `true` included.
bool is_string_item(const Path& p) { return spot_at(p).kind == Spot::string_item; }

// The value at a path, or none where the document holds no such place: a
// later duplicate key may have put a list where a mapping's key was recorded,
// or a mapping where a list index was.
Value* at(Value& root, const Path& p) {
  Value* v = &root;
  for (const auto& k : p) {
    if (v->is_object() && v->contains(k)) {
      v = &(*v)[k];
    } else if (v->is_array()) {
      std::size_t i = 0;
      auto [end, ec] = std::from_chars(k.data(), k.data() + k.size(), i);
      // The whole key must be a number inside the array: with two items, 0 and 1 pass, while 2 and
      // 1x give null.
      if (ec != std::errc() || end != k.data() + k.size() || i >= v->size()) return nullptr;
      v = &(*v)[i];
    } else {
      return nullptr;
    }
  }
  return v;
}

// The JSON reader also takes a record as a positional array. In YAML a record must be a mapping,
// so sequences are refused before the conversion; other wrong kinds, such as a plain number, are
// left to that reader.
Status records_are_mappings(const Value& v) {
  auto check = [](const Value& x, std::string_view name) -> Status {
    if (x.is_array()) return fail(fmt::format("invalid type: sequence, expected struct {}", name));
    return {};
  };
  if (auto s = check(v, "ScopeConfig"); !s) return s;
  // The lookups below go by field name and so need a mapping.
  if (!v.is_object()) return {};
  if (v.contains("scopes") && v["scopes"].is_object())
    for (const auto& [_, d] : v["scopes"].items())
      if (auto s = check(d, "ScopeDefinition"); !s) return s;
  if (v.contains("policy"))
    if (auto s = check(v["policy"], "ScopePolicy"); !s) return s;
  return {};
}

void line(std::string& out, int indent, std::string_view key, std::string_view value) {
  out.append(indent, ' ');
  out += key;
  out += ": ";
  out += value;
  out += '\n';
}

void list(std::string& out, int indent, std::string_view key, const std::vector<std::string>& items) {
  // A bare key would read back as an empty value, which an optional list takes as absent; [] keeps
  // an empty list distinct from none.
  if (items.empty()) return line(out, indent, key, "[]");
  out.append(indent, ' ');
  out += key;
  out += ":\n";
  // Items stand at the indent of their key, which YAML allows for a list inside a mapping.
  for (const auto& item : items) {
    out.append(indent, ' ');
    out += "- ";
    out += yaml::scalar(item);
    out += '\n';
  }
}

void optional_list(std::string& out, int indent, std::string_view key, const std::optional<std::vector<std::string>>& v) {
  // Reads back as an absent list, the counterpart of the [] that list writes for an empty one.
  if (!v) return line(out, indent, key, "null");
  list(out, indent, key, *v);
}

std::string_view boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

Result<ScopeConfig> parse_scope_config_yaml(std::string_view text) {
  HALVO_ASSIGN_OR_RETURN(auto doc, yaml::parse(text, yaml::TextPlaces(is_string_item)));
  // Only a repeated field of a known record is an error: weight twice under ui fails, while a
  // repeated scope name or a repeated unknown key passes this check.
  for (const auto& d : doc.duplicates)
    if (auto spot = spot_at(d.mapping); spot.kind == Spot::record && spot.has_field(d.key))
      return fail(fmt::format("duplicate field `{}` at line {} column {}", text::quoted_start(d.key), d.line, d.column));
  // An empty plain value takes the shape its place calls for: a bare policy becomes an empty
  // mapping and a bare globs an empty list. A bare excludes stays null and so counts as absent.
  for (const auto& p : doc.empty_plain) {
    Value* v = at(doc.value, p);
    if (v == nullptr) continue;
    switch (spot_at(p).kind) {
      case Spot::record:
      case Spot::map: *v = Value::object(); break;
      case Spot::list: *v = Value::array(); break;
      default: break;  // null: absent when optional
    }
  }
  HALVO_TRY(records_are_mappings(doc.value));
  return json::from_value<ScopeConfig>(doc.value);
}

// Scopes come in the map's iteration order, so two equal rule sets may give different texts;
// compare the parsed values, not the text.
std::string write_scope_config_yaml(const ScopeConfig& c) {
  std::string out;
  line(out, 0, "version", std::to_string(c.version));
  line(out, 0, "allow_multi", boolean(c.allow_multi));
  line(out, 0, "min_confidence", yaml::float_text(c.min_confidence));
  line(out, 0, "min_margin", yaml::float_text(c.min_margin));
  line(out, 0, "max_entropy", yaml::float_text(c.max_entropy));
  if (c.scopes.empty()) {
    line(out, 0, "scopes", "{}");
  } else {
    out += "scopes:\n";
    for (const auto& [name, d] : c.scopes) {
      out += yaml::key(name, 2) + "\n";
      // Fields stand two blanks deeper than their scope's name, which places them inside that
      // scope's mapping. Absent optional values are written as null rather than left out.
      line(out, 4, "weight", std::to_string(d.weight));
      list(out, 4, "globs", d.globs);
      optional_list(out, 4, "excludes", d.excludes);
      optional_list(out, 4, "aliases", d.aliases);
      optional_list(out, 4, "owners", d.owners);
      optional_list(out, 4, "regex", d.regex);
      line(out, 4, "min_confidence", d.min_confidence ? yaml::float_text(*d.min_confidence) : "null");
      line(out, 4, "requires_all", d.requires_all ? boolean(*d.requires_all) : "null");
    }
  }
  out += "policy:\n";
  list(out, 2, "only_allow", c.policy.only_allow);
  line(out, 2, "docs_only_if_exclusive", boolean(c.policy.docs_only_if_exclusive));
  line(out, 2, "deps_only_if_exclusive", boolean(c.policy.deps_only_if_exclusive));
  return out;
}

namespace {

// NaN is unequal to itself, so a plain comparison would take a NaN bound that was read back as
// changed and refuse the save.
bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_definition(const ScopeDefinition& a, const ScopeDefinition& b) {
  // Presence is compared first, so both values exist when they are dereferenced.
  bool confidence = a.min_confidence.has_value() == b.min_confidence.has_value() &&
                    (!a.min_confidence || same_number(*a.min_confidence, *b.min_confidence));
  return confidence && a.weight == b.weight && a.globs == b.globs && a.excludes == b.excludes &&
         a.aliases == b.aliases && a.owners == b.owners && a.regex == b.regex && a.requires_all == b.requires_all;
}

}  // namespace

// Stands in for ScopeConfig's own ==, which would call two rule sets with the same NaN bound
// different.
bool same_scope_config(const ScopeConfig& a, const ScopeConfig& b) {
  if (a.version != b.version || a.allow_multi != b.allow_multi || !same_number(a.min_confidence, b.min_confidence) ||
      !same_number(a.min_margin, b.min_margin) || !same_number(a.max_entropy, b.max_entropy) || a.policy != b.policy ||
      a.scopes.size() != b.scopes.size())
    return false;
  // Sizes are equal and names unique by now, so finding every scope of a in b proves the two maps
  // equal, whatever their order.
  for (const auto& [name, d] : a.scopes) {
    auto it = b.scopes.find(name);
    if (it == b.scopes.end() || !same_definition(d, it->second)) return false;
  }
  return true;
}

}  // namespace halvo::commit
