#pragma once
// Errors are values: an operation returns its result or an Error, the display
// text of what went wrong ("Context: cause") with its kind beside it.
//
// An Error holds its text; it is not a string. Making one from a text says so
// (Error(text), fail(text): kind Other; Error(kind, text), fail(kind, text)),
// and reading the words says so too (e.text()). Code decides on the kind, never
// on the words, so an Error has no comparison with a text:
//   if (r.error().is(ErrorKind::NotFound)) ...
// An Error passed on whole keeps its kind (fail(r.error()),
// std::unexpected(r.error()), HALVO_TRY, HALVO_ASSIGN_OR_RETURN). Words added to
// it keep the kind too: context(before) puts a text before the error's,
// context(before, after) puts one on each side:
//   return fail(r.error().context("Reading the plan: "));  // "Reading the plan: <cause>", kind kept
// A new error about the same failure that is to have another kind is made as
// one: fail(ErrorKind::InvalidData, "...").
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

// The display text of a failure and its kind. Neither converts to or from a
// std::string on its own: text() reads the words, the constructors take them.
class Error {
 public:
  Error() = default;
  explicit Error(std::string text) : text_(std::move(text)) {}
  Error(ErrorKind kind, std::string text) : text_(std::move(text)), kind_(kind) {}

  ErrorKind kind() const { return kind_; }
  bool is(ErrorKind kind) const { return kind_ == kind; }

  const std::string& text() const& { return text_; }
  std::string text() && { return std::move(text_); }

  // The same error with `before` put before its text ("before" "text"), and
  // with `after` after it: the kind is kept.
  Error context(std::string_view before) const& { return Error(kind_, joined(before, text_, {})); }
  Error context(std::string_view before) && {
    text_.insert(0, before);
    return std::move(*this);
  }
  Error context(std::string_view before, std::string_view after) const& {
    return Error(kind_, joined(before, text_, after));
  }
  Error context(std::string_view before, std::string_view after) && {
    text_.insert(0, before);
    text_.append(after);
    return std::move(*this);
  }

 private:
  static std::string joined(std::string_view before, std::string_view text, std::string_view after) {
    std::string out;
    out.reserve(before.size() + text.size() + after.size());
    out.append(before).append(text).append(after);
    return out;
  }

  std::string text_;
  ErrorKind kind_ = ErrorKind::Other;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

// An error of kind Other from a text (no kind is said).
inline std::unexpected<Error> fail(std::string text) { return std::unexpected<Error>(Error(std::move(text))); }
// An error of the kind given.
inline std::unexpected<Error> fail(ErrorKind kind, std::string text) {
  return std::unexpected<Error>(Error(kind, std::move(text)));
}
// An Error passed on with its kind.
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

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
