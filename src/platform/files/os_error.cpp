/*
 * Pairs a text with a kind for an errno value or this layer's own kNotRegularFile, each worked out
 * from the number alone.
 */
#include "platform/files/os_error.h"

#include <cerrno>
#include <system_error>

namespace halvo::files {

std::string os_error_text(int error) {
  // kNotRegularFile is -1, no errno value, so it is caught before the system's messages are asked.
  if (error == kNotRegularFile) return "not a regular file";
  return std::generic_category().message(error);
}

ErrorKind os_error_kind(int error) {
  switch (error) {
    case ENOENT: return ErrorKind::NotFound;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorKind::PermissionDenied;
    case EISDIR:
    case kNotRegularFile: return ErrorKind::FailedPrecondition;
    case EFBIG: return ErrorKind::TooLarge;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    default: return ErrorKind::Io;
  }
}

Error os_error(int error) { return Error(os_error_kind(error), os_error_text(error)); }

}  // namespace halvo::files
