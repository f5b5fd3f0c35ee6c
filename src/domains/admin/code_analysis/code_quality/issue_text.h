#pragma once
// One text field of a code-quality finding, in 16 bytes: a short text (up to 15 bytes)
// is held in place; a longer one on the heap, shared by the copies of the field; a part
// of such a heap text (a line of the tool output the issue came from) shares that text
// instead of copying the part; a text that lives for the whole run (a kind's fixed
// texts) is only pointed to. Read and compared as a text.
#include <atomic>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace halvo::code_quality {

class IssueText {
  static_assert(std::endian::native == std::endian::little, "the form byte is the size's high byte");

 public:
  IssueText() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
  IssueText(std::string_view text) { make(text); }
  IssueText(const std::string& text) { make(text); }
  IssueText(const char* text) { make(text); }
  // A copy on the heap, however short: its bytes stay where they are when the text is
  // moved, so that views of it (and parts made of it) stay good.
  static IssueText held_apart(std::string_view text) {
    IssueText t;
    t.make_on_heap(text);
    return t;
  }
  // `text` outlives every holder (a literal, a table of fixed texts): it is not copied.
  static IssueText fixed(std::string_view text) {
    IssueText t;
    if (text.size() <= kInline) {
      t.make(text);
      return t;
    }
    t.set_out(text.data(), text.size(), kFixed);
    return t;
  }

  // `part` as a part of `whole` when it lies inside a heap text `whole` holds (or shares a
  // part of), and is not too long to be told as a part; else a text of its own.
  static IssueText part_of(const IssueText& whole, std::string_view part) {
    if (part.size() <= kInline || (whole.tag() != kShared && whole.tag() != kSlice)) return IssueText(part);
    const char* base = whole.base();
    const std::string_view all = whole.view();
    const std::less<const char*> before;
    if (before(part.data(), all.data()) || before(all.data() + all.size(), part.data() + part.size()))
      return IssueText(part);
    const auto offset = static_cast<std::size_t>(part.data() - base);
    if (offset > kMostOffset || part.size() > kMostSlice) return IssueText(part);
    IssueText t;
    std::memcpy(t.bytes_, &base, sizeof base);
    const auto offset32 = static_cast<std::uint32_t>(offset);
    std::memcpy(t.bytes_ + 8, &offset32, sizeof offset32);
    const auto size = static_cast<std::uint32_t>(part.size());
    std::memcpy(t.bytes_ + 12, &size, 3);
    t.bytes_[15] = static_cast<char>(kSlice);
    t.count()->fetch_add(1, std::memory_order_relaxed);
    return t;
  }

  IssueText(const IssueText& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    if (tag() == kShared || tag() == kSlice) count()->fetch_add(1, std::memory_order_relaxed);
  }
  IssueText(IssueText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memset(other.bytes_, 0, sizeof other.bytes_);
  }
  IssueText& operator=(const IssueText& other) noexcept {
    if (this != &other) {
      IssueText copy(other);
      swap(copy);
    }
    return *this;
  }
  IssueText& operator=(IssueText&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      std::memset(other.bytes_, 0, sizeof other.bytes_);
    }
    return *this;
  }
  IssueText& operator=(std::string_view text) { return *this = IssueText(text); }
  IssueText& operator=(const std::string& text) { return *this = IssueText(text); }
  IssueText& operator=(const char* text) { return *this = IssueText(text); }
  ~IssueText() { release(); }

  std::string_view view() const noexcept {
    if (tag() < kFixed) return {bytes_, tag()};
    if (tag() == kAbsent) return {};
    if (tag() == kSlice) {
      std::uint32_t offset = 0;
      std::uint32_t size = 0;
      std::memcpy(&offset, bytes_ + 8, sizeof offset);
      std::memcpy(&size, bytes_ + 12, 3);
      return {base() + offset, size};
    }
    return {base(), out_size()};
  }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  const char* data() const noexcept { return view().data(); }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return size() == 0; }
  void clear() noexcept { *this = IssueText(); }
  std::string operator+(std::string_view more) const { return str().append(more); }
  friend std::string operator+(std::string_view before, const IssueText& t) {
    return std::string(before).append(t.view());
  }

  friend bool operator==(const IssueText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const IssueText& a, const IssueText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const IssueText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const IssueText& a, const char* b) noexcept { return a.view() == b; }
  friend auto operator<=>(const IssueText& a, const IssueText& b) noexcept { return a.view() <=> b.view(); }
  friend std::ostream& operator<<(std::ostream& os, const IssueText& t) { return os << t.view(); }

 private:
  static constexpr std::size_t kInline = 15;
  // The last byte tells the form: the length of a text held in place, or one of these.
  static constexpr unsigned char kFixed = 0x80;
  static constexpr unsigned char kShared = 0x81;
  static constexpr unsigned char kAbsent = 0x82;  // only inside an OptionalText
  static constexpr unsigned char kSlice = 0x83;   // bytes 8-11 the offset, 12-14 the size
  static constexpr std::size_t kMostOffset = 0xFFFF'FFFF;
  static constexpr std::size_t kMostSlice = 0xFF'FFFF;
  friend class OptionalText;
  static IssueText absent() noexcept {
    IssueText t;
    t.bytes_[15] = static_cast<char>(kAbsent);
    return t;
  }
  bool is_absent() const noexcept { return tag() == kAbsent; }
  // A heap text: its count of holders, then its bytes.
  using Count = std::atomic<std::uint32_t>;
  static constexpr std::size_t kHeader = sizeof(Count);

  unsigned char tag() const noexcept { return static_cast<unsigned char>(bytes_[15]); }
  std::size_t out_size() const noexcept {
    std::uint64_t size;
    std::memcpy(&size, bytes_ + 8, sizeof size);
    return static_cast<std::size_t>(size & 0x00FF'FFFF'FFFF'FFFFull);
  }
  // The first byte of the heap text held or shared.
  const char* base() const noexcept {
    const char* data;
    std::memcpy(&data, bytes_, sizeof data);
    return data;
  }
  Count* count() const noexcept { return std::launder(reinterpret_cast<Count*>(const_cast<char*>(base()) - kHeader)); }
  void set_out(const char* data, std::size_t size, unsigned char form) noexcept {
    std::memcpy(bytes_, &data, sizeof data);
    const std::uint64_t packed = static_cast<std::uint64_t>(size) | (static_cast<std::uint64_t>(form) << 56);
    std::memcpy(bytes_ + 8, &packed, sizeof packed);
  }
  void make(std::string_view text) {
    std::memset(bytes_, 0, sizeof bytes_);
    if (text.size() <= kInline) {
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
      bytes_[15] = static_cast<char>(text.size());
      return;
    }
    make_on_heap(text);
  }
  void make_on_heap(std::string_view text) {
    char* raw = static_cast<char*>(::operator new(kHeader + text.size()));
    new (raw) Count(1);
    if (!text.empty()) std::memcpy(raw + kHeader, text.data(), text.size());
    set_out(raw + kHeader, text.size(), kShared);
  }
  void release() noexcept {
    if (tag() != kShared && tag() != kSlice) return;
    Count* c = count();
    if (c->fetch_sub(1, std::memory_order_acq_rel) == 1) {
      c->~Count();
      ::operator delete(static_cast<void*>(c));
    }
    std::memset(bytes_, 0, sizeof bytes_);
  }
  void swap(IssueText& other) noexcept {
    char tmp[16];
    std::memcpy(tmp, bytes_, 16);
    std::memcpy(bytes_, other.bytes_, 16);
    std::memcpy(other.bytes_, tmp, 16);
  }

  alignas(8) char bytes_[16];
};

// A text field that may be absent, in the same 16 bytes (no flag beside the text); used
// like std::optional<IssueText>.
class OptionalText {
 public:
  OptionalText() noexcept : text_(IssueText::absent()) {}
  OptionalText(std::nullopt_t) noexcept : OptionalText() {}
  OptionalText(IssueText text) noexcept : text_(std::move(text)) {}
  OptionalText(std::string_view text) : text_(text) {}
  OptionalText(const std::string& text) : text_(text) {}
  OptionalText(const char* text) : text_(text) {}
  OptionalText(const std::optional<std::string>& text) : OptionalText() {
    if (text) text_ = IssueText(*text);
  }
  OptionalText(const std::optional<IssueText>& text) : OptionalText() {
    if (text) text_ = *text;
  }
  OptionalText& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }

  bool has_value() const noexcept { return !text_.is_absent(); }
  explicit operator bool() const noexcept { return has_value(); }
  const IssueText& operator*() const noexcept { return text_; }
  const IssueText* operator->() const noexcept { return &text_; }
  const IssueText& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return text_;
  }
  std::string value_or(std::string_view fallback) const {
    return has_value() ? text_.str() : std::string(fallback);
  }
  void reset() noexcept { text_ = IssueText::absent(); }

  friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a.has_value(); }
  friend bool operator==(const OptionalText& a, const OptionalText& b) noexcept {
    return a.has_value() == b.has_value() && a.text_.view() == b.text_.view();
  }
  friend bool operator==(const OptionalText& a, const IssueText& b) noexcept { return a.has_value() && a.text_ == b; }
  friend bool operator==(const OptionalText& a, std::string_view b) noexcept { return a.has_value() && a.text_ == b; }
  friend bool operator==(const OptionalText& a, const std::string& b) noexcept {
    return a.has_value() && a.text_ == b;
  }
  friend bool operator==(const OptionalText& a, const char* b) noexcept { return a.has_value() && a.text_ == b; }
  friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) noexcept {
    return b ? a == *b : !a.has_value();
  }
  friend std::ostream& operator<<(std::ostream& os, const OptionalText& t) {
    return t.has_value() ? os << t.text_ : os << "(nullopt)";
  }

 private:
  IssueText text_;
};

}  // namespace halvo::code_quality
