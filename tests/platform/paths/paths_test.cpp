#include "platform/paths/paths.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/env/env.h"
#include "platform/paths/scratch.h"
#include "testkit/result_matchers.h"

namespace halvo::paths {
namespace {

using env::ScopedOverride;
using platform_test::Scratch;

TEST(PathsTest, OverridesWin) {
  Scratch s;
  ScopedOverride a("HALVO_DATA_DIR", (s / "data").string());
  ScopedOverride b("HALVO_LOCAL_DATA_DIR", (s / "local").string());
  ScopedOverride c("HALVO_ROAMING_DATA_DIR", (s / "roaming").string());
  ScopedOverride d("HALVO_DOCUMENTS_DIR", (s / "docs").string());
  ScopedOverride e("HALVO_RUNTIME_DIR", (s / "run").string());
  ScopedOverride f("HALVO_CACHE_DIR", (s / "cache").string());
  ScopedOverride g("HALVO_CONFIG_DIR", (s / "config").string());
  EXPECT_EQ(app_data_dir().value(), s / "data");
  EXPECT_EQ(local_data_dir().value(), s / "local");
  EXPECT_EQ(roaming_data_dir().value(), s / "roaming");
  EXPECT_EQ(documents_dir().value(), s / "docs");
  EXPECT_EQ(runtime_dir().value(), s / "run");
  EXPECT_EQ(cache_dir().value(), s / "cache");
  EXPECT_EQ(config_dir().value(), s / "config");
}

TEST(PathsTest, XdgLocationsAndFallbacks) {
  Scratch s;
  fs::path home = s / "home";
  ScopedOverride h("HOME", home.string());
  std::vector<std::unique_ptr<ScopedOverride>> hidden;
  for (auto name : {"HALVO_DATA_DIR", "HALVO_LOCAL_DATA_DIR", "HALVO_ROAMING_DATA_DIR", "HALVO_DOCUMENTS_DIR",
                    "HALVO_RUNTIME_DIR", "HALVO_CACHE_DIR", "HALVO_CONFIG_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                    "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"})
    hidden.push_back(std::make_unique<ScopedOverride>(name, std::nullopt));

  EXPECT_EQ(home_dir().value(), home);
  EXPECT_EQ(app_data_dir().value(), home / ".local/share/com.halvo.app");
  EXPECT_EQ(local_data_dir().value(), home / ".local/share");
  EXPECT_EQ(roaming_data_dir().value(), home / ".local/share");
  EXPECT_EQ(documents_dir().value(), home / "Documents");
  EXPECT_EQ(cache_dir().value(), home / ".cache/com.halvo.app");
  EXPECT_EQ(config_dir().value(), home / ".config");
  EXPECT_EQ(runtime_dir().value(), fs::path("/tmp/halvo-" + std::to_string(getuid())));

  s.write("home/.config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(documents_dir().value(), home / "Dokumente");

  ScopedOverride x("XDG_DATA_HOME", (s / "xdg").string());
  ScopedOverride r("XDG_RUNTIME_DIR", (s / "rt").string());
  ScopedOverride c("XDG_CONFIG_HOME", (s / "conf").string());
  EXPECT_EQ(config_dir().value(), s / "conf");
  EXPECT_EQ(app_data_dir().value(), s / "xdg/com.halvo.app");
  EXPECT_EQ(runtime_dir().value(), s / "rt/halvo");
  ScopedOverride rel("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
  EXPECT_EQ(local_data_dir().value(), home / ".local/share");
}

TEST(PathsTest, EnsurePrivateDirCreatesAndTightens) {
  Scratch s;
  fs::path dir = s / "a/b/c";
  ASSERT_TRUE(ensure_private_dir(dir).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(dir.c_str(), 0755);
  ASSERT_TRUE(ensure_private_dir(dir).has_value());
  ::stat(dir.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  s.write("file", "x");
  EXPECT_FALSE(ensure_private_dir(s / "file").has_value());
  // A shared folder is accepted as it is.
  fs::create_directories(s / "shared");
  ::chmod((s / "shared").c_str(), 01777);
  ASSERT_TRUE(ensure_private_dir(s / "shared").has_value());
  ::stat((s / "shared").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 01777u);
}

class ConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.write("allowed/existing.txt", "x");
    s.write("allowed/repo/.git/HEAD", "ref: refs/heads/main\n");
    s.write("allowed/repo/src/main.cpp", "");
    s.write("outside/secret.txt", "x");
    fs::create_directories(s / "home/user/projects");
    fs::create_symlink(s / "outside", s / "allowed/escape");
    fs::create_symlink(s / "allowed/repo", s / "allowed/inner-link");
    fs::create_symlink(s / "outside/secret.txt", s / "allowed/out-file");
    fs::create_symlink(s / "allowed/existing.txt", s / "allowed/in-file");
    fs::create_symlink(s / "allowed/gone.txt", s / "allowed/dangling");
  }
  Scratch s;
  ScopedOverride home{"HOME", (s / "home/user").string()};
};

TEST_F(ConfinementTest, WritesStayInsideAllowedRoots) {
  std::vector<fs::path> roots{s / "allowed"};
  struct Case {
    std::string input;
    std::optional<std::string> resolved;  // relative to the scratch folder; nullopt: refused
  };
  const Case cases[] = {
      {(s / "allowed/existing.txt").string(), "allowed/existing.txt"},
      {(s / "allowed/new/deeper/file.txt").string(), "allowed/new/deeper/file.txt"},
      {(s / "allowed/./new/../other.txt").string(), "allowed/other.txt"},
      {(s / "allowed/inner-link/src/x").string(), "allowed/repo/src/x"},
      {(s / "allowed/../outside/secret.txt").string(), std::nullopt},
      {(s / "allowed/new/../../outside/x").string(), std::nullopt},
      {(s / "allowed/escape/secret.txt").string(), std::nullopt},  // link leads out
      {(s / "allowed/escape/new.txt").string(), std::nullopt},
      {(s / "allowedness/x").string(), std::nullopt},  // prefix of a name is not containment
      // A link as the last component names itself (the writer replaces it),
      // and only while what it leads to is inside too.
      {(s / "allowed/in-file").string(), "allowed/in-file"},
      {(s / "allowed/inner-link/../in-file").string(), "allowed/in-file"},
      {(s / "allowed/dangling").string(), "allowed/dangling"},
      {(s / "allowed/out-file").string(), std::nullopt},
      {(s / "allowed/escape/../allowed/out-file").string(), std::nullopt},
      {"", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = resolve_confined(c.input, roots);
    if (c.resolved) {
      ASSERT_THAT(r, IsOk()) << c.input;
      EXPECT_EQ(*r, s / *c.resolved) << c.input;
    } else {
      EXPECT_FALSE(r.has_value()) << c.input << " -> " << r.value_or("");
    }
  }
  // Without roots nothing is confined, so nothing is allowed.
  for (auto none : {std::vector<fs::path>{}, std::vector<fs::path>{fs::path()}}) {
    auto r = resolve_confined((s / "allowed/existing.txt").string(), none);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "No folder is allowed for writing: " + (s / "allowed/existing.txt").string());
  }
  EXPECT_EQ(resolve_confined((s / "outside/secret.txt").string(), roots).error().text(),
            "Path is outside the allowed folders: " + (s / "outside/secret.txt").string());
}

TEST_F(ConfinementTest, DeletionRefusesWhatMustNeverGo) {
  fs::path cwd = fs::current_path();
  const std::vector<fs::path> everywhere{"/"};
  struct Case {
    std::string input;
    bool allowed;
  };
  const Case cases[] = {
      {(s / "allowed/existing.txt").string(), true},
      {(s / "allowed/repo/src").string(), true},
      {(s / "home/user/projects").string(), true},
      {"", false},
      {"/", false},
      {"/..", false},
      {(s / "home/user").string(), false},        // the home folder
      {(s / "home").string(), false},             // a parent of it
      {(s / "home/user/../user").string(), false},
      {(s / "allowed/repo").string(), false},     // holds .git
      {(s / "allowed/inner-link").string(), false},  // the same folder through a link
      {cwd.string(), false},
      {cwd.parent_path().string(), false},
      {".", false},
  };
  for (const auto& c : cases) {
    auto r = resolve_for_delete(c.input, everywhere);
    EXPECT_EQ(r.has_value(), c.allowed) << "'" << c.input << "': " << (r ? r->string() : r.error().text());
  }
  EXPECT_FALSE(check_deletable(fs::path()).has_value());
}

TEST(PathsTest, IsWithinComparesWholeComponents) {
  EXPECT_TRUE(is_within("/a/b/c", "/a/b"));
  EXPECT_TRUE(is_within("/a/b", "/a/b/"));
  EXPECT_TRUE(is_within("/a/b", "/"));
  EXPECT_FALSE(is_within("/a/bc", "/a/b"));
  EXPECT_FALSE(is_within("/a", "/a/b"));
}

}  // namespace
}  // namespace halvo::paths
