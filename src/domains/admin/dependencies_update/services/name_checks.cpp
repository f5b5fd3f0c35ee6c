/*
 * Decides by plain character rules whether a package name or version text is acceptable.
 * check_package_name handles the empty and overlong cases and then applies the grammar of the
 * given manager; check_version_text applies one rule for both. The grammar helpers read the first
 * character without a test, so they depend on the empty case being refused before them.
 */
#include "domains/admin/dependencies_update/services/name_checks.h"

#include <algorithm>
#include <string>

namespace halvo::dependencies_update {

namespace {

constexpr std::string_view kInvalid = "Package name contains invalid characters";

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The slash is not in the set, so "@a/b/c" is refused: its second part would be "b/c".
bool npm_part(std::string_view s) {
  if (s.empty() || s[0] == '.' || s[0] == '_' || s[0] == '-') return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return ascii_alnum(c) || std::string_view("-._~!*'()").find(c) != std::string_view::npos;
  });
}

bool npm_name(std::string_view name) {
  if (name[0] != '@') return npm_part(name);
  auto slash = name.find('/');
  if (slash == std::string_view::npos) return false;
  // For "@scope/name" the slash is at 6, giving substr(1, 5) "scope" and substr(7) "name".
  // "@/name" gives an empty scope, which npm_part refuses.
  return npm_part(name.substr(1, slash - 1)) && npm_part(name.substr(slash + 1));
}

bool crate_name(std::string_view name) {
  // Crates have this tighter limit on top of the general 214.
  if (name.size() > 64 || !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return ascii_alnum(c) || c == '-' || c == '_'; });
}

}  // namespace

Status check_package_name(std::string_view name, const PackageManager& manager) {
  if (name.empty()) return fail("Package name cannot be empty");
  if (name.size() > 214) return fail("Package name too long (max 214 characters)");
  const bool ok = manager.is_rust() ? crate_name(name) : npm_name(name);
  if (!ok) return fail(std::string(kInvalid));
  return {};
}

Status check_version_text(std::string_view version) {
  if (version.empty()) return fail("Version cannot be empty");
  // "1.2.3-beta.1" and "latest" pass; ranges such as "^1.2.3" or ">=2" do not.
  const bool ok = version[0] != '-' && std::all_of(version.begin(), version.end(), [](char c) {
    return ascii_alnum(c) || c == '.' || c == '-' || c == '+';
  });
  if (!ok) return fail("Version contains invalid characters");
  return {};
}

}  // namespace halvo::dependencies_update
