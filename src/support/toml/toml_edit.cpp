#include "support/toml/toml_edit.h"

#include <toml++/toml.h>

#include <fmt/format.h>

namespace halvo::toml {

struct Document::Parsed {
  std::string text;
  ::toml::table root;

  const ::toml::node* find(KeyPath keys) const {
    const ::toml::node* at = &root;
    for (std::string_view key : keys) {
      const ::toml::table* table = at->as_table();
      if (!table) return nullptr;
      at = table->get(key);
      if (!at) return nullptr;
    }
    return at;
  }
};

namespace {

// Byte offset of a 1-based line and column; columns count code points.
std::optional<std::size_t> offset_of(const std::string& text, ::toml::source_position at) {
  std::size_t i = 0;
  for (::toml::source_index line = 1; line < at.line; ++line) {
    i = text.find('\n', i);
    if (i == std::string::npos) return std::nullopt;
    ++i;
  }
  for (::toml::source_index col = 1; col < at.column; ++col) {
    if (i >= text.size()) return std::nullopt;
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::string path_text(KeyPath keys) {
  std::string out;
  for (std::string_view key : keys) {
    if (!out.empty()) out += '.';
    out += key;
  }
  return out;
}

}  // namespace

Document::Document(std::shared_ptr<const Parsed> parsed) : parsed_(std::move(parsed)) {}

Result<Document> Document::parse(std::string text) {
  auto parsed = std::make_shared<Parsed>();
  try {
    parsed->root = ::toml::parse(text);
  } catch (const ::toml::parse_error& e) {
    const auto& at = e.source().begin;
    return fail(fmt::format("{} at line {} column {}", e.description(), at.line, at.column));
  }
  parsed->text = std::move(text);
  return Document(std::move(parsed));
}

const std::string& Document::text() const { return parsed_->text; }

ValueKind Document::kind(KeyPath keys) const {
  const ::toml::node* node = parsed_->find(keys);
  if (!node) return ValueKind::absent;
  if (node->is_string()) return ValueKind::string;
  if (node->is_table()) return ValueKind::table;
  return ValueKind::other;
}

std::optional<std::string> Document::string_at(KeyPath keys) const {
  const ::toml::node* node = parsed_->find(keys);
  if (!node || !node->is_string()) return std::nullopt;
  return node->as_string()->get();
}

Result<std::string> Document::with_string(KeyPath keys, std::string_view value) const {
  const ::toml::node* node = parsed_->find(keys);
  if (!node || !node->is_string()) return fail(fmt::format("No text value at {}", path_text(keys)));
  const auto& text = parsed_->text;
  auto begin = offset_of(text, node->source().begin);
  auto end = offset_of(text, node->source().end);
  if (!begin || !end || *end <= *begin) return fail(fmt::format("Cannot locate the value of {}", path_text(keys)));
  std::string edited = text.substr(0, *begin) + quote(value) + text.substr(*end);
  // The edit must leave a document that says what was meant.
  auto again = parse(edited);
  if (!again || again->string_at(keys) != std::string(value))
    return fail(fmt::format("Cannot change the value of {} in place", path_text(keys)));
  return edited;
}

std::string quote(std::string_view value) {
  std::string out = "\"";
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{:04X}", c);
        else out += ch;
    }
  }
  out += '"';
  return out;
}

}  // namespace halvo::toml
