#pragma once
// The kind-specific details of a code-quality finding: a JSON value kept as its compact
// written text (object keys in ascending byte order at every depth), so that an issue
// holds one text instead of a tree of nodes. Made from a value or from text already
// written that way; read back as a value when asked.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "domains/admin/code_analysis/code_quality/issue_text.h"
#include "support/json/json.h"

namespace halvo::code_quality {

class IssueMetadata {
 public:
  IssueMetadata() : IssueMetadata(json::Value()) {}
  IssueMetadata(const json::Value& value) : written_(json::write(value)) {}
  // `written` must be what `json::write` gives for the value it stands for.
  static IssueMetadata from_written(IssueText written) {
    IssueMetadata m;
    m.written_ = std::move(written);
    return m;
  }

  const IssueText& written() const { return written_; }
  json::Value value() const { return json::parse(written_.view()).value(); }
  operator json::Value() const { return value(); }
  json::Value operator[](const std::string& key) const { return value()[key]; }

  friend bool operator==(const IssueMetadata& a, const IssueMetadata& b) { return a.written_ == b.written_; }
  friend bool operator==(const IssueMetadata& a, const json::Value& b) { return a.written_ == json::write(b); }
  friend std::ostream& operator<<(std::ostream& os, const IssueMetadata& m) { return os << m.written_; }

 private:
  IssueText written_;
};

}  // namespace halvo::code_quality

template <>
struct halvo::json::Codec<halvo::code_quality::IssueMetadata>
    : halvo::json::ReadsAs<halvo::code_quality::IssueMetadata, halvo::json::Value> {
  using T = halvo::code_quality::IssueMetadata;
  static void write(std::string& out, const T& x) { out += x.written().view(); }
  static Value to_value(const T& x) { return x.value(); }
};
