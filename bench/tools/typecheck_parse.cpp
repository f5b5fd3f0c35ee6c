// Reads a file of type-checker output and turns it into grouped issues the way a
// front-end analysis run does; prints the number of issues and tabs. With --answer, prints
// the tabs as JSON instead, every issue id blanked (they are fresh on every run), so that
// two builds can be compared on the same input.
//   typecheck_parse FILE [--answer]
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "domains/admin/code_analysis/code_quality/parsers/frontend.h"
#include "platform/files/read_file.h"
#include "support/json/json.h"

namespace cq = halvo::code_quality;

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: typecheck_parse FILE [--answer]\n");
    return 2;
  }
  auto bytes = halvo::files::read_file_bytes(argv[1]);
  if (!bytes) {
    fmt::print(stderr, "typecheck_parse: cannot read {}\n", argv[1]);
    return 1;
  }
  const auto registry = cq::register_warning_parsers();
  auto result = cq::parse_tsc_output(registry, registry.file_extractor(), "", *bytes);
  if (argc > 2 && std::string_view(argv[2]) == "--answer") {
    for (auto& tab : result.tabs)
      for (auto& issue : tab.issues) issue.id.clear();
    fmt::print("{}\n", halvo::json::to_text(result.tabs));
  } else {
    fmt::print("{} issues in {} tabs\n", result.total_issues, result.tabs.size());
  }
  return 0;
}
