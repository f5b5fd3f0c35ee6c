#pragma once
// What a call carries: a parsed JSON value or raw bytes.
#include <string>
#include <utility>
#include <variant>

#include "support/json/value.h"

namespace halvo::shell {

class Payload {
 public:
  Payload() : body_(json::Value::object()) {}
  static Payload json(json::Value value) { return Payload(std::move(value)); }
  static Payload bytes(std::string raw) {
    Payload p;
    p.body_ = Bytes{std::move(raw)};
    return p;
  }

  bool is_bytes() const { return std::holds_alternative<Bytes>(body_); }
  // The JSON value; null for a bytes payload.
  const json::Value& value() const;
  // The JSON value to take parts of; none for a bytes payload.
  json::Value* mutable_value() { return std::get_if<json::Value>(&body_); }
  // The raw bytes; empty for a JSON payload.
  const std::string& raw() const;

 private:
  struct Bytes {
    std::string data;
  };
  explicit Payload(json::Value v) : body_(std::move(v)) {}
  std::variant<json::Value, Bytes> body_;
};

inline const json::Value& Payload::value() const {
  static const json::Value null_value;
  if (auto* v = std::get_if<json::Value>(&body_)) return *v;
  return null_value;
}

inline const std::string& Payload::raw() const {
  static const std::string empty;
  if (auto* b = std::get_if<Bytes>(&body_)) return b->data;
  return empty;
}

}  // namespace halvo::shell
