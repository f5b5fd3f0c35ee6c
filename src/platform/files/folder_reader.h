#pragma once
// Reading many small files of one folder with few system calls: the folder is
// opened once, each file by its name below it (no walk of the whole path per
// file), its size taken from the open handle and its bytes read with one read
// call into a buffer the caller keeps from file to file.
//
// Only regular files are read. Anything else, and every failure, is answered
// with "not read" and no reason: a caller that words errors asks its careful
// road (stat, then read_file_bytes) for them, so the texts stay its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvo::files {

class FolderReader {
 public:
  // `folder` as a path; "" reads names as paths of their own (relative to the
  // working directory, or absolute).
  explicit FolderReader(std::string_view folder);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  struct File {
    std::uint64_t size = 0;  // as the open file reports it
    bool read = false;       // false: smaller than asked for, bytes not read
  };

  // The regular file `name` below the folder: its size and, unless it is
  // smaller than `at_least` bytes, its whole content in `bytes`. None when it
  // cannot be opened or read, is not a regular file, or the folder could not
  // be opened.
  std::optional<File> read(std::string_view name, std::string& bytes, std::uint64_t at_least = 0) const;

 private:
  int folder_;
  bool usable_;
};

// A path cut at its last "/": the folder's length in the text (0: none, the
// path is a name of its own; "/name" lies in "/") and where the name starts.
std::pair<std::size_t, std::size_t> folder_and_name(std::string_view path);

// Consecutive paths of one folder, at most `longest` of them: the unit a
// worker reads with one FolderReader.
struct FolderRun {
  std::size_t first = 0, end = 0;  // paths[first, end)
  std::size_t folder_length = 0;   // paths[first].substr(0, folder_length) is the folder
};
std::vector<FolderRun> folder_runs(const std::vector<std::string>& paths, std::size_t longest);

}  // namespace halvo::files
