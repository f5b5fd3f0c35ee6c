#pragma once
// How the comment-density operations' failures are worded. An operation fails
// with an Error whose text is the message and whose kind says what failed; it
// crosses the bridge as its JSON form, an object whose single key is the
// kind's name and whose value is the message ({"InvalidInput":"No file paths
// provided"}); inside a file's Error status it appears as its display text
// ("Invalid input: ..."). The kinds, their names and their display texts:
//   InvalidArgument   "InvalidInput"        "Invalid input: "
//   NotFound          "NotFound"            "Not found: "
//   Io                "IoError"             "IO error: "
//   InvalidData       "SerializationError"  "Serialization error: "
//   Unavailable       "NetworkError"        "Network error: "
//   PermissionDenied  "PermissionError"     "Permission error: "
//   any other         "Generic"             "Error: "
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::comment_density {

inline std::unexpected<Error> invalid_input(std::string message) {
  return fail(ErrorKind::InvalidArgument, std::move(message));
}

// "InvalidInput", "NotFound", ...
std::string_view kind_name(ErrorKind kind);
// "Invalid input: " + message, "Not found: " + message, ...
std::string display_text(const Error& e);
// The rejection value of a command: {"Kind":"message"}, compact.
std::string rejection_text(const Error& e);

}  // namespace halvo::comment_density
