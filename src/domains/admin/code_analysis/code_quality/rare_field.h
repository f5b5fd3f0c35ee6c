/*
 * Wraps a heap-held value so that it copies like a plain one, with a null pointer as the empty
 * state. The specialisations at the end tell the JSON layer to treat the wrapper as an optional:
 * it is read as std::optional<T> and written as the value or as null.
 */
#pragma once
// A field that most issues leave out (the machine-applicable fix): held on the heap when
// present, so that an issue without it pays one pointer. Used like std::optional.
#include <memory>
#include <optional>
#include <utility>

#include "support/json/json.h"

namespace halvo::code_quality {

template <class T>
class RareField {
 public:
  RareField() = default;
  RareField(std::nullopt_t) {}
  RareField(T value) : value_(std::make_unique<T>(std::move(value))) {}
  RareField(const std::optional<T>& value) {
    if (value) value_ = std::make_unique<T>(*value);
  }
  // A unique_ptr cannot be copied, so each copy gets a T of its own and later changes to one do
  // not show in the other.
  RareField(const RareField& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  // A moved-from field is empty, whereas a moved-from std::optional still holds a value.
  RareField(RareField&&) noexcept = default;
  RareField& operator=(const RareField& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  RareField& operator=(RareField&&) noexcept = default;
  RareField& operator=(std::nullopt_t) noexcept {
    value_.reset();
    return *this;
  }

  bool has_value() const noexcept { return value_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  // The field must hold a value here, as nothing checks for null. Constness reaches the T, which a
  // bare unique_ptr would not ensure.
  const T& operator*() const noexcept { return *value_; }
  T& operator*() noexcept { return *value_; }
  const T* operator->() const noexcept { return value_.get(); }
  T* operator->() noexcept { return value_.get(); }
  void reset() noexcept { value_.reset(); }

  friend bool operator==(const RareField& a, std::nullopt_t) noexcept { return !a; }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace halvo::code_quality

template <class T>
struct halvo::json::is_optional<halvo::code_quality::RareField<T>> : std::true_type {};

template <class T>
struct halvo::json::Codec<halvo::code_quality::RareField<T>>
    : halvo::json::ReadsAs<halvo::code_quality::RareField<T>, std::optional<T>> {
  using F = halvo::code_quality::RareField<T>;
  static void write(std::string& out, const F& x) {
    if (x) Codec<T>::write(out, *x);
    else out += "null";
  }
  static Value to_value(const F& x) { return x ? Codec<T>::to_value(*x) : Value(nullptr); }
};
