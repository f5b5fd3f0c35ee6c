#pragma once
// The frames of the IPC bridge, apart from any socket: lines of JSON text cut
// from a byte stream, parsed through the JSON layer (with its nesting limit),
// and a request's fields read with their types checked. Nothing here throws.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::shell::bridge {

// The longest argument of one call, as JSON text or as raw bytes: `halvo
// invoke` takes it alike in its own process and through a running instance.
inline constexpr std::size_t kMaxArgumentBytes = 64u << 20;
// Room in a request besides its argument: the operation and the command's name.
inline constexpr std::size_t kRequestEnvelopeBytes = 1u << 20;
// The longest request a server takes by default (its line break not counted):
// the longest argument, written as hex pairs, in its envelope.
inline constexpr std::size_t kMaxFrameBytes = 2 * kMaxArgumentBytes + kRequestEnvelopeBytes;
// A reader's limit that is none: a client takes any reply its server makes,
// growing its room as the reply does.
inline constexpr std::size_t kNoFrameLimit = static_cast<std::size_t>(-1);

// Cuts frames out of the bytes that arrive. Each byte is looked at once, so a
// frame that arrives in many pieces costs no more than one that arrives whole.
class FrameReader {
 public:
  explicit FrameReader(std::size_t max_frame = kMaxFrameBytes) : max_frame_(max_frame) {}

  void feed(std::string_view bytes);

  // The next whole frame (without its '\n'), none when more bytes are needed,
  // or an error once a frame grows beyond the limit (the reader stays failed).
  std::optional<Result<std::string>> next();

  // Bytes held that belong to no whole frame yet, and the bytes themselves.
  std::size_t pending() const { return buffer_.size() - start_; }
  std::string_view held() const { return std::string_view(buffer_).substr(start_); }
  // A whole frame (or its error) waits to be taken by next().
  bool holds_line() const;
  std::size_t max_frame() const { return max_frame_; }
  // The room it holds for its bytes.
  std::size_t room() const { return buffer_.capacity(); }

 private:
  std::size_t max_frame_;
  std::string buffer_;
  std::size_t start_ = 0;    // where the next frame begins
  std::size_t scanned_ = 0;  // bytes from start_ on known to hold no '\n'
  bool failed_ = false;
};

// "frame too long: more than N bytes without a line break".
std::string frame_too_long_text(std::size_t max_frame);

// A frame's JSON object, or "malformed frame: <the JSON layer's error>".
Result<json::Value> parse_frame(std::string_view line);

// A request as the server reads it (see bridge.h for the frames).
struct Request {
  enum class Op { invoke, second_start, events, window, exit };
  Op op = Op::invoke;
  // invoke
  std::string command;
  std::optional<json::Value> payload;   // absent: an empty object
  std::optional<std::string> bytes;     // from "bytes_hex"
  // second_start
  std::vector<std::string> args;
  std::string cwd;
  // window
  std::string label = "main";
  // exit: 0..255
  int code = 0;
};

// Checks every field the operation uses; error texts start with
// "malformed request: " (or "unknown request: " for an unknown "op"). The
// payload is moved out of the frame.
Result<Request> read_request(json::Value frame);

// Reads one frame from text as the server does, with the answers of
// parse_frame followed by read_request, in one pass: the payload is built
// once, in the request, and a `bytes_hex` text is decoded from the line
// without a copy of its digits.
Result<Request> read_request_text(std::string_view line);

// The most memory a request may take at its height, its text and the JSON
// layer's tree of it side by side, counted as its bytes arrive: each byte
// twice (the text, and the characters of a text in the tree), and each byte
// that may begin a value, a member or a text by the most the tree spends on
// it, as measured for the tree's own layout (tests/platform/shell/
// bridge_frame_test.cpp): a value's slot in an array, with the room the
// array takes as it grows, 32 bytes (`,`); an array with its first slot 64
// (`[`), an object 72 (`{`); a member's node 96, with its key's quotes (`:`
// 32); a text's own object and its characters' room 80, 40 at each quote.
// Bytes inside texts weigh alike: a bound, never less than the tree. The
// heaviest text, `[{},{},…]`, weighs 37 bytes per byte, zeros 18, records
// of short members about 20, text in long strings 2.
class RequestCost {
 public:
  // The heaviest a byte weighs.
  static constexpr std::size_t kMaxPerByte = 74;

  void add(std::string_view bytes);
  // The bound for everything added since the last clear().
  std::size_t bytes() const { return total_; }
  void clear() { total_ = kRoot; }

 private:
  static constexpr std::size_t kRoot = 64;  // the root value
  std::size_t total_ = kRoot;
};

// A server frame's field of the given kind; none when absent or of another type.
std::optional<std::string> string_field(const json::Value& frame, std::string_view key);
std::optional<bool> bool_field(const json::Value& frame, std::string_view key);

std::string to_hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view hex);

}  // namespace halvo::shell::bridge
