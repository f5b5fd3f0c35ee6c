#pragma once
// The error in which the comment-density operations fail. It crosses the
// bridge as its JSON form, an object whose single key is the kind and whose
// value is the message ({"InvalidInput":"No file paths provided"}); inside a
// file's Error status it appears as its display text ("Invalid input: ...").
#include <expected>
#include <string>
#include <string_view>

namespace halvo::comment_density {

enum class AnalysisErrorKind {
  InvalidInput,
  NotFound,
  IoError,
  SerializationError,
  DatabaseError,
  NetworkError,
  AuthError,
  PermissionError,
  Generic,
};

struct AnalysisError {
  AnalysisErrorKind kind = AnalysisErrorKind::Generic;
  std::string message;

  bool operator==(const AnalysisError&) const = default;
};

template <class T>
using DensityResult = std::expected<T, AnalysisError>;

inline std::unexpected<AnalysisError> analysis_error(AnalysisErrorKind kind, std::string message) {
  return std::unexpected(AnalysisError{kind, std::move(message)});
}
inline std::unexpected<AnalysisError> invalid_input(std::string message) {
  return analysis_error(AnalysisErrorKind::InvalidInput, std::move(message));
}

// "InvalidInput", "NotFound", ...
std::string_view kind_name(AnalysisErrorKind kind);
// "Invalid input: " + message, "Not found: " + message, ...
std::string display_text(const AnalysisError& e);
// The rejection value of a command: {"Kind":"message"}, compact.
std::string rejection_text(const AnalysisError& e);

}  // namespace halvo::comment_density
