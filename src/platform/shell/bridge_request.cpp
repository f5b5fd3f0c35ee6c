#include <fmt/format.h>

#include "platform/shell/bridge_frame.h"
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

Status read_invoke(const json::Value& frame, Request& r) {
  if (auto s = read_text(frame, "command", r.command, true); !s) return s;
  if (const json::Value* hex = find(frame, "bytes_hex")) {
    if (!hex->is_string()) return fail(wrong_type("bytes_hex", *hex, "a string"));
    r.bytes = from_hex(hex->get_ref<const std::string&>());
    if (!r.bytes) return fail(malformed("`bytes_hex` is not pairs of hex digits"));
  } else if (const json::Value* p = find(frame, "payload")) {
    r.payload = *p;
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

}  // namespace

Result<json::Value> parse_frame(std::string_view line) {
  auto v = json::parse(line);
  if (!v) return fail("malformed frame: " + v.error());
  if (!v->is_object()) return fail("malformed frame: " + json::invalid_type_text(*v, "a map"));
  return v;
}

Result<Request> read_request(const json::Value& frame) {
  if (!frame.is_object()) return fail(malformed(json::invalid_type_text(frame, "a map")));
  std::string op_name;
  if (auto s = read_text(frame, "op", op_name, true); !s) return fail(s.error());
  auto op = op_of(op_name);
  if (!op) return fail(op.error());
  Request r;
  r.op = *op;
  Status s;
  switch (r.op) {
    case Request::Op::invoke: s = read_invoke(frame, r); break;
    case Request::Op::second_start: s = read_second_start(frame, r); break;
    case Request::Op::window: s = read_text(frame, "label", r.label); break;
    case Request::Op::exit: s = read_exit(frame, r); break;
    case Request::Op::events: break;
  }
  if (!s) return fail(s.error());
  return r;
}

Result<Request> read_request_text(std::string_view line) {
  auto frame = parse_frame(line);
  if (!frame) return fail(frame.error());
  return read_request(*frame);
}

}  // namespace halvo::shell::bridge
