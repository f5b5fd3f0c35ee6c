#pragma once
// One finding of the code-quality runs, and the tabs that group findings of one kind.
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "domains/admin/code_analysis/code_quality/issue_metadata.h"
#include "domains/admin/code_analysis/code_quality/issue_text.h"
#include "domains/admin/code_analysis/code_quality/rare_field.h"
#include "support/json/json.h"

namespace halvo::code_quality {

// A text that many issues may carry (the warning block or the tool output they came
// from): held once, however many issues refer to it. Read and compared as a text. It may
// be a part of a larger text (one block of a tool's output), which it then keeps alive.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string_view text) : text_(text) {}
  SharedText(const std::string& text) : text_(text) {}
  SharedText(const char* text) : text_(text) {}
  // A copy that stays where it is when moved: views of it stay good.
  static SharedText held_apart(std::string_view text) {
    SharedText t;
    t.text_ = IssueText::held_apart(text);
    return t;
  }
  // `part` lies inside `whole`: it shares `whole` instead of copying.
  SharedText(const SharedText& whole, std::string_view part) : text_(IssueText::part_of(whole.text_, part)) {}

  std::string_view str() const { return text_.view(); }
  operator std::string_view() const { return str(); }
  const IssueText& text() const { return text_; }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& os, const SharedText& t) { return os << t.str(); }

 private:
  IssueText text_;
};

// A list of texts that many issues may carry (the fixed suggestions of a kind, the help
// lines of a block): those are held once and shared, and what one holder adds after
// them is its own. Read as a list.
class SharedList {
 public:
  using value_type = std::string;
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    const_iterator() = default;
    const_iterator(const SharedList* list, std::size_t at) : list_(list), at_(at) {}
    reference operator*() const { return (*list_)[at_]; }
    pointer operator->() const { return &(*list_)[at_]; }
    reference operator[](difference_type n) const { return (*list_)[at_ + n]; }
    const_iterator& operator++() { return ++at_, *this; }
    const_iterator operator++(int) { auto old = *this; ++at_; return old; }
    const_iterator& operator--() { return --at_, *this; }
    const_iterator operator--(int) { auto old = *this; --at_; return old; }
    const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

   private:
    const SharedList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;

  SharedList() = default;
  SharedList(const SharedList& other)
      : shared_(other.shared_), own_(other.own_ ? std::make_unique<std::vector<std::string>>(*other.own_) : nullptr) {}
  SharedList(SharedList&&) noexcept = default;
  SharedList& operator=(const SharedList& other) {
    if (this != &other) *this = SharedList(other);
    return *this;
  }
  SharedList& operator=(SharedList&&) noexcept = default;
  SharedList(std::vector<std::string> items) {
    if (!items.empty()) shared_ = std::make_shared<const std::vector<std::string>>(std::move(items));
  }
  SharedList(std::initializer_list<std::string> items) : SharedList(std::vector<std::string>(items)) {}

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  std::size_t size() const { return held() + owned(); }
  bool empty() const { return size() == 0; }
  const std::string& operator[](std::size_t i) const { return i < held() ? (*shared_)[i] : (*own_)[i - held()]; }
  const std::string& front() const { return (*this)[0]; }
  const std::string& back() const { return (*this)[size() - 1]; }
  std::vector<std::string> to_vector() const { return {begin(), end()}; }
  // Whether both hold their first items in the one shared list.
  bool shares_with(const SharedList& other) const { return shared_ && shared_ == other.shared_; }

  void push_back(std::string item) { own().push_back(std::move(item)); }
  template <class It>
  void append(It first, It last) {
    if (first != last) own().insert(own().end(), first, last);
  }
  template <class It>
  void assign(It first, It last) {
    *this = SharedList(std::vector<std::string>(first, last));
  }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const SharedList& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  std::size_t held() const { return shared_ ? shared_->size() : 0; }
  std::size_t owned() const { return own_ ? own_->size() : 0; }
  std::vector<std::string>& own() {
    if (!own_) own_ = std::make_unique<std::vector<std::string>>();
    return *own_;
  }
  std::shared_ptr<const std::vector<std::string>> shared_;  // never changed once made
  std::unique_ptr<std::vector<std::string>> own_;          // made on the first addition
};

enum class CodeIssueSeverity { Error, Warning, Suggestion, Info };

// A machine-applicable edit: the span from range[0] to range[1] replaced by text.
// `range` always holds exactly the two numbers, start first.
struct CodeFix {
  std::vector<std::uint32_t> range{0, 0};
  std::string text;
};

// Texts are IssueText: most are short, or the same for every issue of a kind. A field
// that may be absent costs no more than one that is always there.
struct CodeIssue {
  IssueText id;
  IssueText issue_type;
  IssueText category;
  IssueText code;
  OptionalText message;
  OptionalText file;
  std::optional<std::uint32_t> line_number;
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> column;
  CodeIssueSeverity severity = CodeIssueSeverity::Warning;
  OptionalText actual_code;
  SharedList suggestions;
  std::optional<SharedText> full_text;
  OptionalText rule;
  RareField<CodeFix> fix;
  OptionalText full_path;
  OptionalText directory;
  OptionalText file_extension;
  OptionalText location;
  OptionalText raw_line;
  // Kind-specific details; an object keeps its keys in ascending byte order.
  std::optional<IssueMetadata> metadata;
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

}  // namespace halvo::code_quality

template <>
struct halvo::json::EnumNames<halvo::code_quality::CodeIssueSeverity> {
  using S = halvo::code_quality::CodeIssueSeverity;
  static constexpr std::array<std::pair<S, std::string_view>, 4> values{
      {{S::Error, "Error"}, {S::Warning, "Warning"}, {S::Suggestion, "Suggestion"}, {S::Info, "Info"}}};
};

template <>
struct halvo::json::Codec<halvo::code_quality::IssueText>
    : halvo::json::ReadsAs<halvo::code_quality::IssueText, std::string> {
  using T = halvo::code_quality::IssueText;
  static void write(std::string& out, const T& x) { append_string(out, x.view()); }
  static Value to_value(const T& x) { return Value(x.str()); }
};

template <>
struct halvo::json::is_optional<halvo::code_quality::OptionalText> : std::true_type {};

template <>
struct halvo::json::Codec<halvo::code_quality::OptionalText>
    : halvo::json::ReadsAs<halvo::code_quality::OptionalText, std::optional<std::string>> {
  using T = halvo::code_quality::OptionalText;
  static void write(std::string& out, const T& x) {
    if (x) append_string(out, x->view());
    else out += "null";
  }
  static Value to_value(const T& x) { return x ? Value(x->str()) : Value(nullptr); }
};

template <>
struct halvo::json::Codec<halvo::code_quality::SharedText>
    : halvo::json::ReadsAs<halvo::code_quality::SharedText, std::string> {
  using T = halvo::code_quality::SharedText;
  static void write(std::string& out, const T& x) { append_string(out, x.str()); }
  static Value to_value(const T& x) { return Value(std::string(x.str())); }
};

template <>
struct halvo::json::Codec<halvo::code_quality::SharedList>
    : halvo::json::ReadsAs<halvo::code_quality::SharedList, std::vector<std::string>> {
  using T = halvo::code_quality::SharedList;
  using List = std::vector<std::string>;
  static void write(std::string& out, const T& x) {
    out += '[';
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (i) out += ',';
      Codec<std::string>::write(out, x[i]);
    }
    out += ']';
  }
  static Value to_value(const T& x) { return Codec<List>::to_value(x.to_vector()); }
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_quality, CodeFix, HALVO_FIELDS(range, text));

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::code_quality, CodeIssue,
                                  HALVO_FIELDS(id, issue_type, category, code, message, file, line_number, line, column,
                                               severity, actual_code, suggestions, full_text, rule, fix, full_path,
                                               directory, file_extension, location, raw_line, metadata));

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_quality, IssueTab, HALVO_FIELDS(id, title, icon, count, issues));
