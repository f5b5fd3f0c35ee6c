#pragma once
// Semantic versions (SemVer 2.0.0, read strictly) and npm's version ranges,
// read by npm's own rules: alternatives joined by "||", hyphen ranges
// ("1.0.0 - 2.0.0"), blank-separated comparator sets (">=1.0.0 <2.0.0"),
// caret, tilde and x-ranges ("1.x", "1.2.*", "*"), a bare version exact.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/dependencies_update/models/records.h"
#include "support/result.h"

namespace halvo::dependencies_update {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build metadata identifiers
};

// Three numeric parts without leading zeros, optional "-pre" and "+build";
// nothing else (no "v", no blanks).
std::optional<Version> parse_version(std::string_view text);
// Precedence order, build metadata as the last tie-break (none first).
int compare(const Version& a, const Version& b);

class NpmRange {
 public:
  // The range, or none when npm would not read it ("latest", "workspace:*", URLs).
  static std::optional<NpmRange> parse(std::string_view text);
  // npm's rule: every comparator of one alternative holds, and a pre-release
  // version only matches an alternative naming a pre-release of the same
  // major.minor.patch.
  bool satisfied_by(const Version& v) const;

  enum class Op { lt, le, gt, ge, eq };
  struct Comparator {
    Op op;
    Version version;
  };

 private:
  std::vector<std::vector<Comparator>> sets_;  // an empty set admits every version
};

// The text looks like a range: it begins with "^", "~", ">" or "<", or holds " - " or " || ".
bool is_version_range(std::string_view declared);

// Whether `latest` is newer than what `declared` admits: false when either is
// "unknown", `latest` is no version, or `declared` is neither a version nor an
// npm range; a declared version is outdated when it is below `latest`, a range
// when `latest` does not satisfy it.
bool is_version_outdated(std::string_view declared, std::string_view latest);

// The size of the step from the declared lower bound to `latest`; fails with
// "Invalid version range: " + declared for a range npm cannot read.
Result<UpdateType> parse_version_range(std::string_view declared, std::string_view latest);

}  // namespace halvo::dependencies_update
