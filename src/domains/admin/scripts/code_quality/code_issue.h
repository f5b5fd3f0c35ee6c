#pragma once
// One finding of the code-quality runs, and the tabs that group findings of one kind.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/json/json.h"

namespace halvo::admin::code_quality {

// A text that many issues may carry (the warning block or the tool output they came
// from): held once, however many issues refer to it. Read and compared as a text.
class SharedText {
 public:
  SharedText() : text_(std::make_shared<const std::string>()) {}
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}
  explicit SharedText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

  const std::string& str() const { return *text_; }
  operator std::string_view() const { return *text_; }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& os, const SharedText& t) { return os << t.str(); }

 private:
  std::shared_ptr<const std::string> text_;
};

// A list of texts that many issues may carry (the help lines of their block): held once
// until one holder changes it, then that holder gets its own copy. Read as a list.
class SharedList {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;

  SharedList() = default;
  SharedList(std::vector<std::string> items) : items_(std::make_shared<std::vector<std::string>>(std::move(items))) {}
  SharedList(std::initializer_list<std::string> items) : SharedList(std::vector<std::string>(items)) {}

  const std::vector<std::string>& vec() const { return items_ ? *items_ : no_items(); }
  operator const std::vector<std::string>&() const { return vec(); }
  const_iterator begin() const { return vec().begin(); }
  const_iterator end() const { return vec().end(); }
  std::size_t size() const { return vec().size(); }
  bool empty() const { return vec().empty(); }
  const std::string& operator[](std::size_t i) const { return vec()[i]; }
  const std::string& front() const { return vec().front(); }
  const std::string& back() const { return vec().back(); }

  void push_back(std::string item) { own().push_back(std::move(item)); }
  template <class It>
  void append(It first, It last) {
    if (first != last) own().insert(own().end(), first, last);
  }
  template <class It>
  void assign(It first, It last) {
    *this = SharedList(std::vector<std::string>(first, last));
  }

  friend bool operator==(const SharedList& a, const SharedList& b) { return a.vec() == b.vec(); }
  friend bool operator==(const SharedList& a, const std::vector<std::string>& b) { return a.vec() == b; }

 private:
  static const std::vector<std::string>& no_items() {
    static const std::vector<std::string> none;
    return none;
  }
  // The list to change, made this holder's own first when others share it.
  std::vector<std::string>& own() {
    if (!items_ || items_.use_count() > 1) items_ = std::make_shared<std::vector<std::string>>(vec());
    return *items_;
  }
  std::shared_ptr<std::vector<std::string>> items_;  // changed only through own()
};

enum class CodeIssueSeverity { Error, Warning, Suggestion, Info };

// A machine-applicable edit: the span from range[0] to range[1] replaced by text.
// `range` always holds exactly the two numbers, start first.
struct CodeFix {
  std::vector<std::uint32_t> range{0, 0};
  std::string text;
};

struct CodeIssue {
  std::string id;
  std::string issue_type;
  std::string category;
  std::string code;
  std::optional<std::string> message;
  std::optional<std::string> file;
  std::optional<std::uint32_t> line_number;
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> column;
  CodeIssueSeverity severity = CodeIssueSeverity::Warning;
  std::optional<std::string> actual_code;
  SharedList suggestions;
  std::optional<SharedText> full_text;
  std::optional<std::string> rule;
  std::optional<CodeFix> fix;
  std::optional<std::string> full_path;
  std::optional<std::string> directory;
  std::optional<std::string> file_extension;
  std::optional<std::string> location;
  std::optional<std::string> raw_line;
  // Kind-specific details; an object keeps its keys in ascending byte order.
  std::optional<json::Value> metadata;
};

struct IssueTab {
  std::string id;
  std::string title;
  std::string icon;
  std::uint32_t count = 0;
  std::vector<CodeIssue> issues;
};

// Presentation order of tabs: more issues first, then by title byte by byte; stable.
void sort_tabs(std::vector<IssueTab>& tabs);

}  // namespace halvo::admin::code_quality

template <>
struct halvo::json::EnumNames<halvo::admin::code_quality::CodeIssueSeverity> {
  using S = halvo::admin::code_quality::CodeIssueSeverity;
  static constexpr std::array<std::pair<S, std::string_view>, 4> values{
      {{S::Error, "Error"}, {S::Warning, "Warning"}, {S::Suggestion, "Suggestion"}, {S::Info, "Info"}}};
};

template <>
struct halvo::json::Codec<halvo::admin::code_quality::SharedText> {
  using T = halvo::admin::code_quality::SharedText;
  static detail::Res<T> read(const detail::ValueIn& in) {
    auto r = Codec<std::string>::read(in);
    if (!r) return std::unexpected(std::move(r.error()));
    return T(std::move(*r));
  }
  static detail::Res<T> read(detail::TextIn& in) {
    auto r = Codec<std::string>::read(in);
    if (!r) return std::unexpected(std::move(r.error()));
    return T(std::move(*r));
  }
  static void write(std::string& out, const T& x) { detail::append_string(out, x.str()); }
  static Value to_value(const T& x) { return Value(x.str()); }
};

template <>
struct halvo::json::Codec<halvo::admin::code_quality::SharedList> {
  using T = halvo::admin::code_quality::SharedList;
  using List = std::vector<std::string>;
  static detail::Res<T> read(const detail::ValueIn& in) {
    auto r = Codec<List>::read(in);
    if (!r) return std::unexpected(std::move(r.error()));
    return T(std::move(*r));
  }
  static detail::Res<T> read(detail::TextIn& in) {
    auto r = Codec<List>::read(in);
    if (!r) return std::unexpected(std::move(r.error()));
    return T(std::move(*r));
  }
  static void write(std::string& out, const T& x) { Codec<List>::write(out, x.vec()); }
  static Value to_value(const T& x) { return Codec<List>::to_value(x.vec()); }
};

template <>
struct halvo::json::Record<halvo::admin::code_quality::CodeFix> {
  using T = halvo::admin::code_quality::CodeFix;
  static constexpr std::string_view name = "CodeFix";
  static constexpr auto fields = std::make_tuple(field("range", &T::range), field("text", &T::text));
};
HALVO_JSON_EXTERN_RECORD(halvo::admin::code_quality::CodeFix);

template <>
struct halvo::json::Record<halvo::admin::code_quality::CodeIssue> {
  using T = halvo::admin::code_quality::CodeIssue;
  static constexpr std::string_view name = "CodeIssue";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("issue_type", &T::issue_type), field("category", &T::category),
      field("code", &T::code), field("message", &T::message), field("file", &T::file),
      field("line_number", &T::line_number), field("line", &T::line), field("column", &T::column),
      field("severity", &T::severity), field("actual_code", &T::actual_code),
      field("suggestions", &T::suggestions), field("full_text", &T::full_text), field("rule", &T::rule),
      field("fix", &T::fix), field("full_path", &T::full_path), field("directory", &T::directory),
      field("file_extension", &T::file_extension), field("location", &T::location),
      field("raw_line", &T::raw_line), field("metadata", &T::metadata));
};
HALVO_JSON_EXTERN_RECORD(halvo::admin::code_quality::CodeIssue);

template <>
struct halvo::json::Record<halvo::admin::code_quality::IssueTab> {
  using T = halvo::admin::code_quality::IssueTab;
  static constexpr std::string_view name = "IssueTab";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id), field("title", &T::title), field("icon", &T::icon),
                      field("count", &T::count), field("issues", &T::issues));
};
HALVO_JSON_EXTERN_RECORD(halvo::admin::code_quality::IssueTab);
