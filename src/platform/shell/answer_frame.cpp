#include "platform/shell/answer_frame.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "support/json/json.h"

namespace halvo::shell::bridge {
namespace {

constexpr std::string_view kOpen = R"({"ok":true,"size":)";
constexpr std::string_view kValue = R"(,"value":)";
// A size of more digits than this is no size this client can hold.
constexpr std::size_t kMostDigits = 18;

// `part` (what has arrived of it) matches `what`: `answer` when all of it did.
AnswerHead::Kind matches(std::string_view part, std::string_view what) {
  const std::size_t n = std::min(part.size(), what.size());
  if (part.substr(0, n) != what.substr(0, n)) return AnswerHead::other;
  return n == what.size() ? AnswerHead::answer : AnswerHead::incomplete;
}

}  // namespace

std::string answer_head(std::size_t size) { return fmt::format(R"({}{}{})", kOpen, size, kValue); }

AnswerHead read_answer_head(std::string_view bytes) {
  AnswerHead head;
  if (auto k = matches(bytes, kOpen); k != AnswerHead::answer) {
    head.kind = k;
    return head;
  }
  std::size_t at = kOpen.size(), size = 0;
  const std::size_t first = at;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    if (at - first == kMostDigits) return head;
    size = size * 10 + static_cast<std::size_t>(bytes[at] - '0');
    ++at;
  }
  if (at == bytes.size()) {
    head.kind = AnswerHead::incomplete;
    return head;
  }
  // One digit at least, and no leading zero: the server writes none.
  if (at == first || (bytes[first] == '0' && at - first > 1)) return head;
  head.kind = matches(bytes.substr(at), kValue);
  head.length = at + kValue.size();
  head.size = size;
  return head;
}

std::optional<std::string> answer_fault(std::string_view answer) {
  if (answer.empty()) return "not one JSON value: it is empty";
  if (const auto* nl = static_cast<const char*>(std::memchr(answer.data(), '\n', answer.size())))
    return fmt::format("a line break at byte {}", nl - answer.data());
  if (const auto* cr = static_cast<const char*>(std::memchr(answer.data(), '\r', answer.size())))
    return fmt::format("a line break at byte {}", cr - answer.data());
  if (auto v = json::parse(answer); !v) return "not one JSON value: " + v.error().text();
  return std::nullopt;
}

}  // namespace halvo::shell::bridge
