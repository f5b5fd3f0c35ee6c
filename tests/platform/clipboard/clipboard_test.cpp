#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/clipboard/clipboard.h"
#include "platform/env/env.h"
#include "testkit/temp.h"

namespace halvo::clipboard {
namespace {

namespace fs = std::filesystem;

// A folder on PATH holding stand-ins for the clipboard programs, so that the
// lookup finds them; the runner itself is a fake that records the commands.
struct Session {
  test::TempDir bin{"halvo-clip-bin"};
  // Optional, because each override can start only in the constructor body, once the programs are
  // written. They are declared after bin and so end before it.
  std::optional<env::ScopedOverride> path, wayland, display;
  Session(std::optional<std::string> wayland_display, std::optional<std::string> x_display) {
    for (const char* name : {"wl-copy", "xclip"}) {
      auto file = bin.write(name, "#!/bin/sh\nexit 0\n");
      fs::permissions(file, fs::perms::owner_all);
    }
    path.emplace("PATH", bin.str());
    wayland.emplace("WAYLAND_DISPLAY", wayland_display);
    display.emplace("DISPLAY", x_display);
  }
};

TEST(SystemClipboard, WaylandGetsTheTextAfterDoubleDash) {
  // Both displays are set, so the single wl-copy call also shows that Wayland wins over X.
  Session session("wayland-0", ":0");
  process::FakeRunner runner;
  SystemClipboard clipboard(runner);
  EXPECT_TRUE(clipboard.copy("-feature/x"));
  auto calls = runner.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, "wl-copy");
  // Without the "--", text that starts with a dash would be taken for options.
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"--", "-feature/x"}));
  EXPECT_TRUE(calls[0].timeout.has_value());
}

TEST(SystemClipboard, XclipReadsAPrivateFileThatIsRemovedAfterwards) {
  Session session(std::nullopt, ":0");
  std::string seen, file;
  // The file must be examined inside the callback, while the command is supposedly running: it is
  // gone once copy returns.
  process::FakeRunner runner([&](const process::Command& c) -> Result<process::Outcome> {
    file = c.args.back();
    std::ifstream in(file);
    seen.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    return process::exited(0);
  });
  SystemClipboard clipboard(runner);
  EXPECT_TRUE(clipboard.copy("fix/null-check; rm -rf ~"));
  ASSERT_EQ(runner.calls().size(), 1u);
  EXPECT_EQ(runner.calls()[0].program, "xclip");
  EXPECT_EQ(seen, "fix/null-check; rm -rf ~");
  EXPECT_FALSE(fs::exists(file));
}

TEST(SystemClipboard, NoSessionOrNoProgramOrAFailedStartIsNoCopy) {
  {
    Session session(std::nullopt, std::nullopt);
    process::FakeRunner runner;
    EXPECT_FALSE(SystemClipboard(runner).copy("x"));
    EXPECT_TRUE(runner.calls().empty());
  }
  {
    Session session("wayland-0", std::nullopt);
    env::ScopedOverride empty_path("PATH", "/nonexistent");
    process::FakeRunner runner;
    EXPECT_FALSE(SystemClipboard(runner).copy("x"));
  }
  {
    Session session("wayland-0", std::nullopt);
    process::FakeRunner runner([](const process::Command&) -> Result<process::Outcome> { return fail("spawn failed"); });
    EXPECT_FALSE(SystemClipboard(runner).copy("x"));
  }
}

TEST(RecordingClipboard, RecordsOrRefuses) {
  RecordingClipboard clipboard;
  EXPECT_TRUE(clipboard.copy("a"));
  clipboard.set_available(false);
  EXPECT_FALSE(clipboard.copy("b"));
  // The refused "b" leaves no record.
  EXPECT_EQ(clipboard.copied(), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace halvo::clipboard
