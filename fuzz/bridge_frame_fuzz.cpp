// The bridge's frame reader and request reader on arbitrary bytes: the input
// is fed in pieces (the first byte picks their size), every frame cut out is
// parsed and read as a request, and its start read as an answer's head.
// Nothing may crash, throw or take unbounded memory; every frame respects the
// reader's limit, a head read is never longer than the bytes it was read
// from, and the request reader's one pass answers as parse_frame followed by
// read_request do.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/shell/answer_frame.h"
#include "platform/shell/bridge_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvo::shell::bridge;
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr std::size_t kLimit = 4096;
  FrameReader reader(kLimit);
  while (!bytes.empty()) {
    reader.feed(bytes.substr(0, piece));
    bytes.remove_prefix(std::min(piece, bytes.size()));
    while (auto frame = reader.next()) {
      if (!*frame) return 0;  // too long: the connection would end here
      if ((*frame)->size() > kLimit) __builtin_trap();
      const std::string_view text = **frame;
      for (std::size_t cut : {text.size(), text.size() / 2}) {
        auto head = read_answer_head(text.substr(0, cut));
        if (head.kind == AnswerHead::answer && head.length > cut) __builtin_trap();
      }
      auto request = read_request_text(**frame);
      if (request && request->op == Request::Op::exit && (request->code < 0 || request->code > 255)) __builtin_trap();
      auto parsed = parse_frame(**frame);
      if (parsed) {
        (void)string_field(*parsed, "error");
        (void)bool_field(*parsed, "ok");
      }
      auto two_steps = parsed ? read_request(std::move(*parsed)) : halvo::Result<Request>(halvo::fail(parsed.error()));
      if (request.has_value() != two_steps.has_value()) __builtin_trap();
      if (!request) {
        if (request.error().text() != two_steps.error().text()) __builtin_trap();
      } else if (request->op != two_steps->op || request->command != two_steps->command ||
                 request->payload != two_steps->payload || request->bytes != two_steps->bytes ||
                 request->args != two_steps->args || request->cwd != two_steps->cwd ||
                 request->label != two_steps->label || request->code != two_steps->code) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
