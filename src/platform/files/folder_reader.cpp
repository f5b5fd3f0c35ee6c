#include "platform/files/folder_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/read_file.h"

namespace halvo::files {

namespace {

// A text holding NUL would name a shorter path: it names nothing.
bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

}  // namespace

FolderReader::FolderReader(std::string_view folder) : folder_(AT_FDCWD), usable_(true) {
  if (folder.empty()) return;
  if (has_nul(folder)) {
    usable_ = false;
    return;
  }
  std::string path(folder);
  folder_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) usable_ = false;
}

FolderReader::~FolderReader() {
  if (folder_ >= 0) ::close(folder_);
}

std::optional<FolderReader::File> FolderReader::read(std::string_view name, std::string& bytes,
                                                     std::uint64_t at_least) const {
  if (!usable_ || name.empty() || has_nul(name)) return std::nullopt;
  // The name must end in NUL for the call; most names fit the small buffer.
  char small[256];
  std::string large;
  const char* c_name = small;
  if (name.size() < sizeof small) {
    name.copy(small, name.size());
    small[name.size()] = '\0';
  } else {
    large.assign(name);
    c_name = large.c_str();
  }
  auto file = RegularFile::open_at(folder_, c_name);
  if (!file) return std::nullopt;
  File f{file->size(), false};
  if (f.size < at_least) return f;
  // One byte more than the size asks the end of the file in the same call; a
  // file that grew meanwhile is read on to its end.
  std::size_t want = static_cast<std::size_t>(f.size) + 1;
  bytes.resize(want);
  std::size_t have = 0;
  for (;;) {
    ssize_t n = ::read(file->fd(), bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
    if (have < bytes.size()) {
      if (have == f.size) break;  // the whole file, as its size said
      continue;
    }
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(have);
  f.read = true;
  return f;
}

std::pair<std::size_t, std::size_t> folder_and_name(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {0, 0};
  return {slash == 0 ? 1 : slash, slash + 1};
}

std::vector<FolderRun> folder_runs(const std::vector<std::string>& paths, std::size_t longest) {
  std::vector<FolderRun> runs;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto folder = folder_and_name(paths[i]).first;
    std::string_view here(paths[i].data(), folder);
    if (!runs.empty()) {
      FolderRun& last = runs.back();
      std::string_view previous(paths[last.first].data(), last.folder_length);
      if (last.end - last.first < longest && previous == here) {
        last.end = i + 1;
        continue;
      }
    }
    runs.push_back({i, i + 1, folder});
  }
  return runs;
}

}  // namespace halvo::files
