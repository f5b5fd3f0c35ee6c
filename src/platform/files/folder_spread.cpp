#include "platform/files/folder_spread.h"

#include "platform/shell/spread.h"

namespace halvo::files {

void read_in_folder_runs(const std::vector<std::string>& paths, std::size_t run_length, const FolderVisit& visit) {
  auto runs = folder_runs(paths, run_length);
  shell::spread_over_workers(runs.size(), [&](std::size_t k) {
    const FolderRun& run = runs[k];
    thread_local std::string buffer;
    FolderReader folder(std::string_view(paths[run.first].data(), run.folder_length));
    for (std::size_t i = run.first; i < run.end; ++i) {
      const std::string& path = paths[i];
      visit(i, folder, std::string_view(path).substr(folder_and_name(path).second), buffer);
    }
    // A worker keeps its buffer for the next run, not the memory of one large file.
    if (buffer.capacity() > (std::size_t{1} << 20)) std::string().swap(buffer);
  });
}

}  // namespace halvo::files
