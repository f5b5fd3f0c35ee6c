#pragma once
// Errors are values: an operation returns its result or an Error, the display
// text of what went wrong ("Context: cause") with its kind beside it.
//
// The text is what a user sees, and an Error is that text: it is a
// std::string (concatenated, compared, formatted and passed on as one), with
// the kind carried beside it. Code decides on the kind, never on the words:
//   if (r.error().kind() == ErrorKind::NotFound) ...
// fail(text) makes an error of kind Other; fail(kind, text) one of a kind. An
// Error passed on whole keeps its kind (fail(r.error()),
// std::unexpected(r.error()), HALVO_TRY); a new text made from one (a context
// put before it) is a new error of kind Other unless a kind is given again:
//   return fail(r.error().kind(), "Reading the plan: " + r.error());
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace halvo {

// What went wrong, as far as a caller decides on it. A small set, as wide as
// the decisions callers make; the words stay in the text.
enum class ErrorKind : std::uint8_t {
  Other,               // made from a text alone: no kind was said
  InvalidArgument,     // the caller's input is refused
  NotFound,            // what was asked for does not exist (a file, a record, a repository where one was asked)
  AlreadyExists,       // what was to be made exists already
  PermissionDenied,    // not allowed (the file system, a service's answer)
  FailedPrecondition,  // the state does not allow it now (changes not committed, the current branch)
  ToolFailed,          // a program ran and refused or failed (git, cargo, npm ...)
  Unavailable,         // a program could not be started, a service not reached
  TimedOut,            // ended at its time limit
  Io,                  // reading or writing a file failed
  InvalidData,         // stored or received data does not read
  TooLarge,            // above a limit set on its size (a file read, a body received)
  Cancelled,           // called off: by the user or the caller, or skipped after an earlier failure
};

// The kind's name as written above ("NotFound"), for test messages and logs.
constexpr std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Other: return "Other";
    case ErrorKind::InvalidArgument: return "InvalidArgument";
    case ErrorKind::NotFound: return "NotFound";
    case ErrorKind::AlreadyExists: return "AlreadyExists";
    case ErrorKind::PermissionDenied: return "PermissionDenied";
    case ErrorKind::FailedPrecondition: return "FailedPrecondition";
    case ErrorKind::ToolFailed: return "ToolFailed";
    case ErrorKind::Unavailable: return "Unavailable";
    case ErrorKind::TimedOut: return "TimedOut";
    case ErrorKind::Io: return "Io";
    case ErrorKind::InvalidData: return "InvalidData";
    case ErrorKind::TooLarge: return "TooLarge";
    case ErrorKind::Cancelled: return "Cancelled";
  }
  return "Other";
}

// The display text of a failure and its kind. Compares, concatenates and
// formats as its text (two errors with one text are equal whatever their
// kinds); changing the text in place keeps the kind.
class Error : public std::string {
 public:
  Error() = default;
  Error(std::string text) : std::string(std::move(text)) {}  // NOLINT(google-explicit-constructor): a text is an error
  Error(const char* text) : std::string(text) {}             // NOLINT(google-explicit-constructor)
  Error(ErrorKind kind, std::string text) : std::string(std::move(text)), kind_(kind) {}

  ErrorKind kind() const { return kind_; }
  const std::string& text() const { return *this; }
  bool is(ErrorKind kind) const { return kind_ == kind; }

 private:
  ErrorKind kind_ = ErrorKind::Other;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

// An error of kind Other from a text, or an Error passed on with its kind.
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }
// An error of the kind given.
inline std::unexpected<Error> fail(ErrorKind kind, std::string text) {
  return std::unexpected<Error>(Error(kind, std::move(text)));
}

}  // namespace halvo

// Passing an error on in one line, in a function that returns a Result or a
// Status (the expression is evaluated once, and may hold commas, as in
// braces; the error keeps its kind):
//   HALVO_TRY(store.write(path, bytes));                // a Status or a Result whose value is not needed
//   HALVO_ASSIGN_OR_RETURN(auto rows, db.query(sql));   // a declaration, or a variable that exists
#define HALVO_RESULT_JOIN_INNER_(a, b) a##b
#define HALVO_RESULT_JOIN_(a, b) HALVO_RESULT_JOIN_INNER_(a, b)

// An lvalue given (a Result named before) keeps its error: it is copied.
#define HALVO_TRY(...)                                                                         \
  do {                                                                                         \
    auto&& halvo_try_result_ = (__VA_ARGS__);                                                  \
    if (!halvo_try_result_)                                                                    \
      return ::std::unexpected(                                                                \
          ::std::forward<decltype(halvo_try_result_)>(halvo_try_result_).error());             \
  } while (false)

#define HALVO_ASSIGN_OR_RETURN(lhs, ...) \
  HALVO_ASSIGN_OR_RETURN_IMPL_(HALVO_RESULT_JOIN_(halvo_result_, __LINE__), lhs, __VA_ARGS__)

#define HALVO_ASSIGN_OR_RETURN_IMPL_(result, lhs, ...)                      \
  auto result = (__VA_ARGS__);                                             \
  if (!result) return ::std::unexpected(::std::move(result).error());      \
  lhs = ::std::move(*result)
