/*
 * Saves an analysis result as a new JSON file, trying numbered names until one is free.
 */
#include "domains/admin/code_analysis/modularity/services/export_service.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "support/json/json.h"
#include "support/time/format.h"

namespace halvo::modularity {

namespace fs = std::filesystem;

Result<std::string> export_modularity_report(const ModularityResult& results, const time::Clock& clock) {
  const fs::path folder = "reports";
  std::error_code ec;
  if (auto st = fs::status(folder, ec); ec || st.type() == fs::file_type::not_found) {
    fs::create_directories(folder, ec);
    if (ec) return fail(files::os_error(ec.value()));
  }
  auto stem = "modularity_analysis_" + time::format(clock.now(), "%Y%m%d_%H%M%S");
  auto content = json::to_pretty_text(results);
  // The write itself tells whether a name is taken, so no other export can slip in between a check
  // and the write. Only that error moves on to the next number; others end the call, as do 1000
  // taken names.
  for (int n = 1; n <= 1000; ++n) {
    auto name = n == 1 ? stem + ".json" : fmt::format("{}_{}.json", stem, n);
    auto written = files::write_new_file_atomic(folder / name, content);
    if (written) return "reports/" + name;
    if (written.error().kind() != ErrorKind::AlreadyExists) return fail(written.error().cause);
  }
  return fail(files::os_error(EEXIST));
}

}  // namespace halvo::modularity
