#pragma once
// The frame a successful invoke is answered with:
//
//   {"ok":true,"size":N,"value":<the answer's JSON text, N bytes>}
//
// The server writes the answer text as its handler made it between a short
// head and the closing brace: no escaping, no copy of the answer. A client
// learns the answer's size from the head, before the answer itself arrives,
// receives it into room of that size and takes its N bytes as they are,
// without parsing them. A reader of JSON lines (a window) reads the frame as
// any other: `value` is the answer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvo::shell::bridge {

// What follows the answer's text.
inline constexpr std::string_view kAnswerTail = "}\n";

// The head of the frame of an answer of `size` bytes.
std::string answer_head(std::size_t size);

// The start of a frame, read as the head of an answer.
struct AnswerHead {
  enum Kind {
    answer,      // the head of an answer: `length` bytes, then an answer of `size` bytes
    other,       // another frame: read it through the JSON layer
    incomplete,  // a start of such a head: more bytes tell
  } kind = other;
  std::size_t length = 0, size = 0;
};
AnswerHead read_answer_head(std::string_view bytes);

// What is wrong with a handler's answer as a frame carries it: none when it
// is one JSON value on one line. A check for tests and checked builds, not
// for every answer: it parses the whole text.
std::optional<std::string> answer_fault(std::string_view answer);

}  // namespace halvo::shell::bridge
