// Version order, npm ranges, the outdated test and the update size; the name
// and version checks of what reaches a command line.
#include <gtest/gtest.h>

#include "domains/admin/dependencies_update/services/name_checks.h"
#include "domains/admin/dependencies_update/services/versions.h"
#include "testkit/result_matchers.h"

namespace halvo::dependencies_update {
namespace {

// Checks how versions are parsed and ordered, when a declared range counts as outdated and how
// large the update is, and which names and versions are accepted for a command line. Most tests
// walk a table and print the failing entry. The outdated test and the update size are separate
// calls: the first decides whether the second is asked, so the two must agree on how a range is
// read.
TEST(Versions, StrictReadingAndPrecedence) {
  // A full version needs three numbers with no prefix, operator, surrounding space or leading
  // zero; the zero rule also holds for a numeric pre-release part, as in "1.2.3-01".
  for (const char* bad : {"1.2", "v1.2.3", "01.2.3", "1.2.3 ", "1.2.3-", "1.2.3-01", "=1.2.3", "latest", ""})
    EXPECT_FALSE(parse_version(bad)) << bad;
  // Each entry must sort strictly below the next. Numeric parts compare as numbers, so beta.2
  // precedes beta.11 and 1.0.1 precedes 1.10.0, and a pre-release comes before its release. Build
  // metadata takes part in the order too: 1.0.0 sorts below 1.0.0+build.1.
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta.2", "1.0.0-beta.11",
                           "1.0.0-rc.1",  "1.0.0",         "1.0.0+build.1",    "1.0.1",        "1.10.0"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
    EXPECT_LT(compare(*parse_version(ordered[i]), *parse_version(ordered[i + 1])), 0) << ordered[i];
}

TEST(Versions, OutdatedAndUpdateType) {
  struct Case {
    const char* declared;
    const char* latest;
    bool outdated;
    UpdateType type;  // asked only when outdated
  };
  // Outdated means that the range does not admit the latest version, even a lower one: "^2.0.0" is
  // outdated against 1.5.0. A caret holds the leftmost non-zero number, so "^0.2.3" shuts out
  // 0.3.0. The size is measured from the first version written in the range: "1.0.0 - 2.0.0"
  // against 2.0.1 is Major, counted from 1.0.0. Partial versions such as "^1.2" or "1.x" give None
  // though outdated, and so does a pre-release against its own release. Tags, workspace and git
  // references are never outdated here, nor is anything when the latest version is not a full one.
  const Case cases[] = {
      {"^1.2.3", "1.9.0", false, UpdateType::None},
      {"^1.2.3", "2.0.0", true, UpdateType::Major},
      {"^0.2.3", "0.3.0", true, UpdateType::Minor},
      {"^0.0.3", "0.0.4", true, UpdateType::Patch},
      {"~1.2.3", "1.3.0", true, UpdateType::Minor},
      {"~1.2.3", "1.2.9", false, UpdateType::None},
      {"1.2.3", "1.2.4", true, UpdateType::Patch},
      {"1.2.3", "1.2.3", false, UpdateType::None},
      {">=1.0.0", "5.0.0", false, UpdateType::None},
      {"<2.0.0", "2.1.0", true, UpdateType::Minor},
      {"^1.2", "2.0.0", true, UpdateType::None},
      {"1.2.3-beta.1", "1.2.3", true, UpdateType::None},
      {"^2.0.0", "1.5.0", true, UpdateType::Minor},
      // npm's own forms.
      {"1.0.0 - 2.0.0", "1.5.0", false, UpdateType::None},
      {"1.0.0 - 2.0.0", "2.0.1", true, UpdateType::Major},
      {"1.0.0 - 2", "2.9.9", false, UpdateType::None},
      {"^1.0.0 || ^2.0.0", "2.5.0", false, UpdateType::None},
      {"^1.0.0 || ^2.0.0", "3.0.0", true, UpdateType::Major},
      {">=1.0.0 <2.0.0", "1.9.9", false, UpdateType::None},
      {">=1.0.0 <2.0.0", "2.0.0", true, UpdateType::Major},
      {">= 1.0.0", "3.0.0", false, UpdateType::None},
      {"1.x", "1.9.0", false, UpdateType::None},
      {"1.x", "2.0.0", true, UpdateType::None},
      {"4.17.x", "4.18.0", true, UpdateType::None},
      {"=1.2.3", "1.2.4", true, UpdateType::Patch},
      {"^1.2.3-beta.1", "1.2.3-beta.2", false, UpdateType::None},
      {"*", "9.0.0", false, UpdateType::None},
      {"", "9.0.0", false, UpdateType::None},
      {"latest", "9.0.0", false, UpdateType::None},
      {"workspace:*", "9.0.0", false, UpdateType::None},
      {"git+https://example.invalid/x.git", "9.0.0", false, UpdateType::None},
      {"^1.0.0", "unknown", false, UpdateType::None},
      {"unknown", "1.0.0", false, UpdateType::None},
      {"^1.0.0", "2.0", false, UpdateType::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_version_outdated(c.declared, c.latest), c.outdated) << c.declared << " / " << c.latest;
    // For rows that are not outdated the type column is only a filler and is not compared.
    if (!c.outdated) continue;
    auto type = parse_version_range(c.declared, c.latest);
    ASSERT_THAT(type, IsOk()) << c.declared;
    EXPECT_EQ(*type, c.type) << c.declared << " / " << c.latest;
  }
  // A text that looks like a range but npm cannot read.
  EXPECT_EQ(parse_version_range(">=abc", "1.0.0").error().text(), "Invalid version range: >=abc");
  // An unreadable range counts as not outdated, so only parse_version_range above tells the caller
  // that something is wrong with it.
  EXPECT_FALSE(is_version_outdated(">=abc", "1.0.0"));
}

TEST(NameChecks, NamesByTheManagersGrammar) {
  const auto npm = PackageManager::nodejs(NodeJsManager::Npm);
  const auto rust = PackageManager::rust();
  struct Case {
    std::string name;
    PackageManager manager;
    const char* error;  // nullptr: accepted
  };
  // The length limit with its own message belongs to npm names: 214 letters pass and 215 do not.
  // The Rust row with 65 letters gets the general message instead. A leading dash is refused for
  // both managers, also after a scope, because a tool would read such a name as an option. A scope
  // is npm's alone, so "@types/node" passes for npm and fails for Rust.
  const Case cases[] = {
      {"lodash", npm, nullptr},
      {"@types/node", npm, nullptr},
      {"left-pad.js_2", npm, nullptr},
      {std::string(214, 'a'), npm, nullptr},
      {std::string(215, 'a'), npm, "Package name too long (max 214 characters)"},
      {"", npm, "Package name cannot be empty"},
      {"-rf", npm, "Package name contains invalid characters"},
      {"--save", npm, "Package name contains invalid characters"},
      {"a&touch pwn", npm, "Package name contains invalid characters"},
      {"a b", npm, "Package name contains invalid characters"},
      {"a\tb", npm, "Package name contains invalid characters"},
      {".hidden", npm, "Package name contains invalid characters"},
      {"@scope", npm, "Package name contains invalid characters"},
      {"@scope/-x", npm, "Package name contains invalid characters"},
      {"../x", npm, "Package name contains invalid characters"},
      {"caf\xc3\xa9", npm, "Package name contains invalid characters"},
      {"serde_json", rust, nullptr},
      {"tokio-util", rust, nullptr},
      {"1abc", rust, "Package name contains invalid characters"},
      {"-p", rust, "Package name contains invalid characters"},
      {"@types/node", rust, "Package name contains invalid characters"},
      {std::string(65, 'a'), rust, "Package name contains invalid characters"},
  };
  for (const auto& c : cases) {
    auto r = check_package_name(c.name, c.manager);
    // An unexpected success is turned into the word "accepted", so the row fails with a readable
    // text and error() is not called on a result that holds none.
    if (c.error) EXPECT_EQ(r ? std::string("accepted") : r.error().text(), c.error) << c.name;
    else
      EXPECT_THAT(r, IsOk()) << c.name;
  }
}

TEST(NameChecks, Versions) {
  // Tags such as "latest" pass because the check looks at characters, not at version syntax.
  for (const char* good : {"1.2.3", "latest", "2.0.0-beta.1+build5", "1.0.0-rc.1"}) EXPECT_TRUE(check_version_text(good)) << good;
  // Ranges are refused here although a manifest may declare them: operators, spaces, underscores
  // and shell characters all fail. A dash is fine inside, as in "1.0.0-rc.1", but not in front,
  // where it would start an option.
  for (const char* bad : {"^1.0.0", "~1", "1.0 ", "<2", "1_0", "-1", "1||2", "1;ls"})
    EXPECT_EQ(check_version_text(bad).error().text(), "Version contains invalid characters") << bad;
  EXPECT_EQ(check_version_text("").error().text(), "Version cannot be empty");
}

}  // namespace
}  // namespace halvo::dependencies_update
