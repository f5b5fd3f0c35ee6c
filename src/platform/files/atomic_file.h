#pragma once
// Rewriting a file so that a reader sees either the old contents or the new
// ones, never half of them, and a failure leaves the old file as it was: the
// bytes go to a temporary file in the same folder, which is flushed to disk and
// then renamed over the target (the folder is flushed too).
//
// Mode: given, the file gets exactly that mode (the umask does not apply);
// not given, a rewritten file keeps the mode it had and a new file gets the
// usual 0666 minus the umask. The folder must exist. A target that is (or
// links to) a folder is refused; a symbolic link at the target is replaced by
// the file, not written through.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::files {

// Where a write failed, for callers that word their own error texts: the
// step (two callers word "create" and "write" apart) and the file that step
// worked on beside the cause. Passed on as an Error it is text() with the
// cause's kind.
struct WriteFailure {
  enum class Step {
    open,    // the target is a folder, or the temporary file could not be created or given its mode
    write,   // writing the bytes
    sync,    // flushing or closing the temporary file
    rename,  // putting the temporary file in the target's place
  };
  Step step = Step::open;
  // The operating system's text of the failed call ("No space left on
  // device") and its kind (os_error.h): NotFound for a missing folder,
  // PermissionDenied for one that may not be written, AlreadyExists for a
  // name taken (write_new_file_atomic), FailedPrecondition for a folder at
  // the target, Io for the rest.
  Error cause;
  std::filesystem::path path;  // the file that call worked on: the temporary file, or the target
  std::filesystem::path target;

  ErrorKind kind() const { return cause.kind(); }
  // "Cannot write /x/a.json: No space left on device" and the like.
  std::string text() const;
  operator Error() const { return Error(kind(), text()); }  // NOLINT(google-explicit-constructor)
};

std::expected<void, WriteFailure> write_file_atomic_detailed(const std::filesystem::path& target,
                                                             std::string_view bytes,
                                                             std::optional<std::filesystem::perms> mode = {});

// The same for a file that must not exist yet: the finished file is put in
// place only when no file of that name is there (otherwise step rename, kind
// AlreadyExists), so two writers never overwrite each other.
std::expected<void, WriteFailure> write_new_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// One file of a write of several (write_files_atomic): its bytes are viewed,
// not copied.
struct FileWrite {
  std::filesystem::path target;
  std::string_view bytes;
  std::optional<std::filesystem::perms> mode;
};

// A write of several files that failed: the place in the list of the file it
// failed on, and how.
struct WriteFailureAt {
  std::size_t file = 0;
  WriteFailure failure;
};

// Rewrites several files as one change, each as write_file_atomic_detailed
// does: either every file gets its new bytes or every file keeps what it
// held. Every temporary file is written and flushed first, so a full disk or
// a file-size limit refuses the change before any file is touched; then each
// is renamed over its target, the old file kept under a second name until
// all are in place. A rename (or the second name) that fails after earlier
// ones succeeded puts their old files back, and removes again a file that was
// not there before. A crash between the renames can still leave some files
// new and the others old; what it leaves beside them is removed as stale
// temporaries (stale_temporaries.h).
std::expected<void, WriteFailureAt> write_files_atomic(std::span<const FileWrite> files);

// As above, with the failure as its text and kind.
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = {});

// Copies the regular file `source` onto `target` the same way: streamed into a
// temporary file beside the target (which gets the source's mode), then
// renamed over it. A source that cannot be opened or read fails with
// "Cannot read SOURCE: ..." (of the read's kind); the target and the source
// being one file is refused ("... are the same file", InvalidArgument).
Status copy_file_atomic(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace halvo::files
