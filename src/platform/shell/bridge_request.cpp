#include <array>

#include <fmt/format.h>

#include "platform/shell/bridge_frame.h"
#include "support/json/text_in.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

// The server's side of the frames: a request read with its fields checked.
namespace halvo::shell::bridge {
namespace {

std::string malformed(std::string_view what) { return fmt::format("malformed request: {}", what); }

std::string wrong_type(std::string_view key, const json::Value& v, std::string_view expected) {
  return malformed(fmt::format("`{}`: {}", key, json::invalid_type_text(v, expected)));
}

const json::Value* find(const json::Value& frame, std::string_view key) {
  auto it = frame.find(key);
  return it == frame.end() ? nullptr : &*it;
}

// A text field: absent leaves `out` as it is.
Status read_text(const json::Value& frame, std::string_view key, std::string& out, bool required = false) {
  const json::Value* v = find(frame, key);
  if (!v) {
    if (required) return fail(malformed(fmt::format("missing field `{}`", key)));
    return {};
  }
  if (!v->is_string()) return fail(wrong_type(key, *v, "a string"));
  out = v->get_ref<const std::string&>();
  return {};
}

Result<Request::Op> op_of(std::string_view name) {
  if (name == "invoke") return Request::Op::invoke;
  if (name == "second_start") return Request::Op::second_start;
  if (name == "events") return Request::Op::events;
  if (name == "window") return Request::Op::window;
  if (name == "exit") return Request::Op::exit;
  return fail(fmt::format("unknown request: {}", text::quoted_start(name)));
}

// The members of an invoke that are taken apart from the frame's others: the
// payload, moved in, and a `bytes_hex` given as a text, by its digits.
struct Argument {
  std::optional<json::Value> payload;
  std::optional<std::string_view> hex;
};

Status read_invoke(const json::Value& frame, Argument& argument, Request& r) {
  if (auto s = read_text(frame, "command", r.command, true); !s) return s;
  if (argument.hex) {
    r.bytes = from_hex(*argument.hex);
    if (!r.bytes) return fail(malformed("`bytes_hex` is not pairs of hex digits"));
  } else if (const json::Value* hex = find(frame, "bytes_hex")) {
    if (!hex->is_string()) return fail(wrong_type("bytes_hex", *hex, "a string"));
    r.bytes = from_hex(hex->get_ref<const std::string&>());
    if (!r.bytes) return fail(malformed("`bytes_hex` is not pairs of hex digits"));
  } else if (argument.payload) {
    r.payload = std::move(argument.payload);
  }
  return {};
}

Status read_second_start(const json::Value& frame, Request& r) {
  if (const json::Value* a = find(frame, "args")) {
    if (!a->is_array()) return fail(wrong_type("args", *a, "a sequence"));
    for (const auto& v : *a) {
      if (!v.is_string()) return fail(wrong_type("args", v, "a string"));
      r.args.push_back(v.get<std::string>());
    }
  }
  return read_text(frame, "cwd", r.cwd);
}

Status read_exit(const json::Value& frame, Request& r) {
  const json::Value* c = find(frame, "code");
  if (!c) return {};
  if (!c->is_number_integer()) return fail(wrong_type("code", *c, "an exit code"));
  bool in_range = c->is_number_unsigned() ? c->get<std::uint64_t>() <= 255
                                          : c->get<std::int64_t>() >= 0 && c->get<std::int64_t>() <= 255;
  if (!in_range) return fail(malformed(fmt::format("exit code must be between 0 and 255, not {}", json::write(*c))));
  r.code = static_cast<int>(c->get<std::int64_t>());
  return {};
}

// The fields of a frame (an object), with the invoke's argument apart.
Result<Request> read_fields(const json::Value& frame, Argument argument) {
  std::string op_name;
  HALVO_TRY(read_text(frame, "op", op_name, true));
  HALVO_ASSIGN_OR_RETURN(auto op, op_of(op_name));
  Request r;
  r.op = op;
  Status s;
  switch (r.op) {
    case Request::Op::invoke: s = read_invoke(frame, argument, r); break;
    case Request::Op::second_start: s = read_second_start(frame, r); break;
    case Request::Op::window: s = read_text(frame, "label", r.label); break;
    case Request::Op::exit: s = read_exit(frame, r); break;
    case Request::Op::events: break;
  }
  HALVO_TRY(s);
  return r;
}

std::string malformed_frame(const json::ReadError& e, std::string_view line) {
  return "malformed frame: " + json::with_position(e, line);
}

// The weight of each byte in RequestCost.
constexpr std::array<std::uint8_t, 256> kWeights = [] {
  std::array<std::uint8_t, 256> w{};
  w.fill(2);
  w[','] = 2 + 32;
  w['['] = 2 + 64;
  w['{'] = 2 + 72;
  w[':'] = 2 + 32;
  w['"'] = 2 + 40;
  return w;
}();
static_assert(kWeights['{'] == RequestCost::kMaxPerByte);

}  // namespace

Result<json::Value> parse_frame(std::string_view line) {
  auto v = json::parse(line);
  if (!v) return fail(v.error().context("malformed frame: "));
  if (!v->is_object()) return fail("malformed frame: " + json::invalid_type_text(*v, "a map"));
  return v;
}

Result<Request> read_request(json::Value frame) {
  if (!frame.is_object()) return fail(malformed(json::invalid_type_text(frame, "a map")));
  Argument argument;
  if (auto p = frame.find("payload"); p != frame.end()) {
    argument.payload = std::move(*p);
    frame.erase(p);
  }
  return read_fields(frame, std::move(argument));
}

// The object's members are read as json::parse reads them (the last of a
// name wins; the same errors at the same places), but the payload is built in
// its own value instead of inside the frame, and a `bytes_hex` text stays in
// the line (or, when it holds escapes, in a text of its own).
Result<Request> read_request_text(std::string_view line) {
  json::TextIn in(line);
  if (in.peek_ws() != '{') {
    // Not an object: its error, as the JSON layer words it.
    HALVO_ASSIGN_OR_RETURN(auto frame, parse_frame(line));
    return read_request(std::move(frame));
  }
  json::Value frame = json::Value::object();
  Argument argument;
  std::string scratch, hex_text;
  auto failed = [&](json::ReadError e) -> Result<Request> {
    in.fix(e);
    return fail(malformed_frame(e, line));
  };
  if (auto d = in.enter(); !d) return failed(std::move(d.error()));
  in.eat();
  auto member = [&](std::string_view k) -> json::ReadStatus {
    std::string key(k);
    if (key == "payload") {
      json::Value payload;
      if (auto r = in.any(&payload); !r) return r;
      argument.payload = std::move(payload);
      return {};
    }
    if (key == "bytes_hex" && in.peek_ws() == '"') {
      in.eat();
      HALVO_ASSIGN_OR_RETURN(auto digits, in.str(hex_text));
      argument.hex = digits;  // in the line, or in hex_text, which no later read touches
      frame.erase(key);
      return {};
    }
    if (key == "bytes_hex") argument.hex.reset();
    json::Value value;
    if (auto r = in.any(&value); !r) return r;
    frame.get_ref<json::Value::object_t&>().insert_or_assign(std::move(key), std::move(value));
    return {};
  };
  if (auto r = in.members(scratch, member); !r) return failed(std::move(r.error()));
  in.leave();
  if (auto r = in.end_map(); !r) return failed(std::move(r.error()));
  if (auto r = in.end(); !r) return failed(std::move(r.error()));
  return read_fields(frame, std::move(argument));
}

void RequestCost::add(std::string_view bytes) {
  std::size_t total = 0;
  for (unsigned char c : bytes) total += kWeights[c];
  total_ += total;
}

}  // namespace halvo::shell::bridge
