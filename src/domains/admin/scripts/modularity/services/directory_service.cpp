/*
 * Answers a request to collect files with an error result, whatever roots, patterns and
 * configuration are passed; no argument is read and no folder is opened.
 */
#include "domains/admin/scripts/modularity/services/directory_service.h"
namespace halvo::modularity {
Result<std::vector<std::string>> collect_modularity_files(const std::vector<std::string>&,
                                                          const std::optional<std::vector<std::string>>&,
                                                          const std::optional<std::vector<std::string>>&,
                                                          const ModularityConfig&) {
  return fail("not yet");
}
}  // namespace halvo::modularity
