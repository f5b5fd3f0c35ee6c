#pragma once
// Many small files read on the blocking workers a folder at a time: each worker
// takes a run of consecutive paths of one folder, opens the folder once and
// reads the run's files through it (folder_reader.h).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/folder_reader.h"

namespace halvo::files {

// Calls visit(i, folder, name, buffer) once for every paths[i], on the workers:
// `folder` reads paths[i] by its `name`, `buffer` is the worker's own and kept
// from file to file (a buffer grown past a megabyte is let go after its run).
using FolderVisit = std::function<void(std::size_t i, FolderReader& folder, std::string_view name, std::string& buffer)>;
void read_in_folder_runs(const std::vector<std::string>& paths, std::size_t run_length, const FolderVisit& visit);

}  // namespace halvo::files
