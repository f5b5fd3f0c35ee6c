#pragma once
// What a call carries: a parsed JSON value or raw bytes.
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "support/json/value.h"

#include "support/json/release.h"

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
  Payload(const Payload&) = default;
  Payload(Payload&&) noexcept = default;
  // What the payload held before goes as a payload ends (below).
  Payload& operator=(Payload other) noexcept {
    body_.swap(other.body_);
    tie_.swap(other.tie_);
    return *this;
  }
  // Its value goes without more memory than it holds (json::release), and
  // then what is tied to it.
  ~Payload() {
    if (auto* v = std::get_if<json::Value>(&body_)) json::release(*v);
    body_ = Bytes{};
    tie_.reset();
  }

  bool is_bytes() const { return std::holds_alternative<Bytes>(body_); }
  // The JSON value; null for a bytes payload.
  const json::Value& value() const;
  // The JSON value to take parts of; none for a bytes payload.
  json::Value* mutable_value() { return std::get_if<json::Value>(&body_); }
  // The raw bytes; empty for a JSON payload.
  const std::string& raw() const;

  // Ties `holder` to the payload: it is let go once the payload's value is
  // gone, on whatever thread the payload ends (the bridge's request budget
  // counts a request's memory until then).
  void tie(std::shared_ptr<const void> holder) { tie_ = std::move(holder); }

  // Whether letting it go costs next to nothing: a few short values, or a
  // short text of bytes. A payload that is not may be let go elsewhere.
  bool light() const;

 private:
  struct Bytes {
    std::string data;
  };
  explicit Payload(json::Value v) : body_(std::move(v)) {}
  std::variant<json::Value, Bytes> body_;
  std::shared_ptr<const void> tie_;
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
