/*
 * Checks that new ids are well-formed version 4 UUIDs that do not repeat, and that reading accepts
 * four spellings and names the fault in others. Both generators go through the same format checks,
 * and their ids are read back by the parser. The fast generator is also run in several threads and
 * across a fork, where shared state would show as equal ids. Error messages are compared in full.
 */
#include "support/uuid.h"
#include "testkit/result_matchers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace halvo::uuid {
namespace {

// The lower-case hyphenated form, to which each accepted spelling must come back.
constexpr const char* kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(Uuid, NewV4IsRandomVersion4) {
  for (auto make : {&new_v4, &new_v4_fast}) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
      const Uuid u = make();
      const std::string s = u.to_string();
      ASSERT_EQ(s.size(), 36u);
      // The groups have 8, 4, 4, 4 and 12 digits, so the third starts at 8 + 1 + 4 + 1 = 14 with
      // the version, and the fourth at 14 + 4 + 1 = 19. That digit begins with the variant bits
      // 10, which leaves 8, 9, a or b.
      EXPECT_EQ(s[14], '4');
      EXPECT_NE(std::string("89ab").find(s[19]), std::string::npos) << s;
      for (char c : s) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << s;
      EXPECT_EQ(u.version(), 4u);
      EXPECT_EQ(parse(s).value(), u);
      seen.insert(s);
    }
    // The set drops repeats, so a size below 200 means an id came twice.
    EXPECT_EQ(seen.size(), 200u);
  }
}

// Every thread, and a forked child, draws from a generator of its own.
TEST(Uuid, FastIdsDoNotRepeatAcrossThreadsOrFork) {
  // The vector gets its full size before any thread starts, so the captured references stay valid.
  // Each thread writes only its own element, and the elements are read after all joins.
  std::vector<std::string> ids(4);
  std::vector<std::thread> threads;
  for (auto& id : ids) threads.emplace_back([&id] { id = new_v4_fast().to_string(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());

  (void)new_v4_fast();  // this thread's generator is seeded before the fork
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child only sends its id and leaves with _exit, so it neither runs the remaining tests nor
  // the parent's exit handlers.
  if (pid == 0) {
    const std::string child = new_v4_fast().to_string();
    (void)!::write(fds[1], child.data(), child.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[36];
  // One read is enough: 36 bytes are below the size up to which a pipe write is atomic.
  ASSERT_EQ(::read(fds[0], buf, sizeof buf), 36);
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  // Had the child gone on from a copy of the parent's generator state, its first id would equal
  // the next one drawn here.
  EXPECT_NE(std::string(buf, 36), new_v4_fast().to_string());
}

TEST(Uuid, ParsesTheFourForms) {
  const char* forms[] = {
      "67e55044-10b1-426f-9247-bb680e5fe0c8",
      "67E55044-10B1-426F-9247-BB680E5FE0C8",
      "67e5504410b1426f9247bb680e5fe0c8",
      "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
      "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
  };
  // Upper case, missing hyphens, braces and the URN prefix are differences of spelling only and
  // leave no trace in the value.
  for (const char* f : forms) {
    auto u = parse(f);
    ASSERT_THAT(u, IsOk()) << f;
    EXPECT_EQ(u->to_string(), kCanonical);
  }
  EXPECT_EQ(parse(kCanonical)->simple(), "67e5504410b1426f9247bb680e5fe0c8");
  EXPECT_TRUE(parse("00000000-0000-0000-0000-000000000000")->is_nil());
  EXPECT_EQ(*canonical("{67E55044-10B1-426F-9247-BB680E5FE0C8}"), kCanonical);
}

// A bad character is reported before any length or group fault: "ab cd" is also too short, but the
// blank is named. Positions count from 1 and include a brace or prefix, so the last digit is at 36
// plain, 37 in braces and 45 after the nine characters of "urn:uuid:". With hyphens or braces the
// number of groups is checked before their lengths, and groups are numbered from 0.
TEST(Uuid, ParseErrorsNameTheFirstFault) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"abc", "invalid length: expected length 32 for simple format, found 3"},
      {"67e5504410b1426f9247bb680e5fe0c", "invalid length: expected length 32 for simple format, found 31"},
      {"67e5504410b1426f9247bb680e5fe0cg",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `g` at 32"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cX",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `X` at 36"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0cZ}",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `Z` at 37"},
      {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c\xC3\xA9",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `\xC3\xA9` at 45"},
      {"ab cd", "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found ` ` at 3"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b-1426f-9247-bb680e5fe0c8", "invalid group length in group 1: expected 4, found 3"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 11"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c8a}", "invalid group length in group 4: expected 12, found 13"},
      {"\xFF", "non-UTF8 input"},
  };
  for (const auto& c : cases) {
    auto u = parse(c.text);
    ASSERT_FALSE(u) << c.text;
    EXPECT_EQ(u.error().text(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace halvo::uuid
