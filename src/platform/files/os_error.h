#pragma once
// An errno value as an Error: the operating system's text ("No such file or
// directory") with the kind a caller decides on, so that no caller compares
// errno values it got back from this layer.
//   ENOENT                      NotFound
//   EEXIST                      AlreadyExists
//   EACCES, EPERM, EROFS        PermissionDenied
//   EISDIR, kNotRegularFile     FailedPrecondition (the path names no regular file)
//   EFBIG                       TooLarge (above the limit the caller set)
//   ETIMEDOUT                   TimedOut
//   any other                   Io
#include <string>

#include "support/result.h"

namespace halvo::files {

// The failure of a path that names something other than a regular file or a
// folder; os_error_text words it "not a regular file".
inline constexpr int kNotRegularFile = -1;

// The operating system's text for an errno value ("No such file or
// directory"); "not a regular file" for kNotRegularFile.
std::string os_error_text(int error);

ErrorKind os_error_kind(int error);

// os_error_text with os_error_kind.
Error os_error(int error);

}  // namespace halvo::files
