#pragma once
// Latest versions from the npm registry. The registry's address is the
// setting HALVO_NPM_REGISTRY_BASE_URL when it names one (for every name,
// scoped ones too); else npm's own configuration (`npm config get registry`,
// and `@scope:registry` for a scoped name), read in the project's folder;
// without npm nothing is asked and every look-up fails. Requests run side by
// side, at most 16 at a time over reused connections, each limited to 10
// seconds (HALVO_NPM_REGISTRY_TIMEOUT_MS). Settings, HTTP client and npm come
// from the room's Outside.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::dependencies_update {

struct RegistryLookup {
  std::string name;
  Result<std::string> latest;  // a version text, "unknown", or why the look-up failed
};

// One look-up per name, in the order of the names.
std::vector<RegistryLookup> fetch_npm_latest(const Outside& outside, const std::vector<std::string>& names,
                                             const std::filesystem::path& project);

// The reading of one `<name>/latest` answer: a status outside 200..299 gives
// "unknown"; otherwise `dist-tags.latest`, else `version`, else "unknown";
// a body that is not that JSON fails.
Result<std::string> latest_from_reply(int status, std::string_view body);

// The latest version of every name: from the version cache while it is
// valid, the rest from the registry. Answers (also "unknown") are stored in
// the cache, failures are answered "unknown" and not stored; the cache file is
// written only when something was asked.
std::map<std::string, std::string> find_latest_node_versions(const Outside& outside,
                                                            const std::vector<std::string>& names,
                                                            const std::filesystem::path& project);

}  // namespace halvo::dependencies_update
