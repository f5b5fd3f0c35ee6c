// The commit type manager over a real commit-types file in a temporary folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "domains/admin/git/commit/core/commit_type_manager.h"
#include "platform/files/cycle_lock.h"
#include "platform/paths/scratch.h"
#include "testkit/processes.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::commit {
namespace {

namespace fs = std::filesystem;

// Calls the list, add, update, delete, toggle and reset functions directly on an explicit path and
// checks both their results and the bytes on disk. The file holds custom records only; a listing
// is the fourteen built-in types followed by the active custom ones, so the first custom type sits
// at index 14. Each change reads the stored list, alters it and writes it back, which is why the
// later tests run changes from several threads and processes and hold the lock by hand. `file` is
// built from `dir` and must be declared after it.
class CommitTypeFile : public ::testing::Test {
 protected:
  // The value is taken unchecked because a listing falls back on the built-in types when the file
  // is missing or faulty, instead of failing.
  std::vector<CommitType> listing() { return load_all_commit_types(file).value(); }
  std::string contents() { return test::read_file(file); }
  // Builds a record in memory only; nothing is stored until a test hands it to one of the
  // functions.
  CommitType custom(std::string key, bool active = true) {
    return CommitType{std::move(key), "Name", "🎯", "Desc", CommitCategory::Custom, true, active};
  }
  test::TempDir dir;
  fs::path file = dir / ".halvo-commit-types.json";
};

// Folds success into the text `ok`, so one string comparison covers both outcomes and a failing
// check prints the reason.
template <class T>
std::string error_text(const CommitTypeResult<T>& r) {
  return r ? std::string("ok") : r.error().text();
}

TEST_F(CommitTypeFile, NoFileListsTheBuiltInTypes) {
  auto all = listing();
  EXPECT_EQ(all, default_commit_types());
  // Resetting without a file succeeds and does not create one.
  EXPECT_TRUE(reset_commit_types(file));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(CommitTypeFile, AddWritesThePrettyArray) {
  auto added = add_commit_type("my-type", "My Type", "🎯", "Meine Art", CommitCategory::Custom, file);
  ASSERT_THAT(added, IsOk()) << error_text(added);
  // The caller passes neither flag: an added type is marked custom and active by the add itself.
  EXPECT_TRUE(added->is_custom);
  EXPECT_TRUE(added->is_active);
  // The exact bytes matter here: two-space indent, fields in record order, the emoji unescaped and
  // no newline at the end.
  EXPECT_EQ(contents(),
            "[\n"
            "  {\n"
            "    \"key\": \"my-type\",\n"
            "    \"name\": \"My Type\",\n"
            "    \"emoji\": \"🎯\",\n"
            "    \"description\": \"Meine Art\",\n"
            "    \"category\": \"Custom\",\n"
            "    \"is_custom\": true,\n"
            "    \"is_active\": true\n"
            "  }\n"
            "]");
  auto all = listing();
  ASSERT_EQ(all.size(), 15u);
  EXPECT_EQ(all.back(), *added);

  // The key alone decides, across built-in and custom types. The empty texts and the different
  // category play no part in the refusal.
  EXPECT_EQ(error_text(add_commit_type("feat", "", "", "", CommitCategory::Feature, file)), "Key already exists: feat");
  EXPECT_EQ(error_text(add_commit_type("my-type", "", "", "", CommitCategory::Feature, file)),
            "Key already exists: my-type");
}

TEST_F(CommitTypeFile, KeyRule) {
  // A key is made of runs of lower-case ASCII letters and digits joined by single hyphens. `a1-2b`
  // passes, so a later run may begin with a digit; `a--b` has an empty run in the middle, and the
  // last bad key is a lower-case letter outside ASCII.
  for (std::string good : {"a", "api2", "a1-2b", "my-commit-type"}) EXPECT_TRUE(is_kebab_case_key(good)) << good;
  for (std::string bad : {"", "-a", "a-", "a--b", "a_b", "a b", "A", "My-Type", "\xC3\xA4"}) {
    EXPECT_FALSE(is_kebab_case_key(bad)) << bad;
    auto r = add_commit_type(bad, "n", "e", "d", CommitCategory::Custom, file);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ErrorKind::InvalidArgument);
  }
  // The key is checked before anything is written, so the refused adds have not even created an
  // empty file.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(error_text(add_commit_type("My-Type", "", "", "", CommitCategory::Custom, file)),
            "Invalid key format: My-Type. Must be kebab-case (e.g., 'my-commit-type')");
}

TEST_F(CommitTypeFile, DeleteRefusesBuiltInAndUnknownKeys) {
  EXPECT_EQ(error_text(delete_custom_commit_type("feat", file)), "Cannot delete default commit type: feat");
  EXPECT_EQ(error_text(delete_custom_commit_type("nope", file)), "Commit type not found: nope");
  // A refused delete leaves no file behind, unlike the toggle of a built-in type, which writes an
  // empty list.
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(add_commit_type("one", "n", "e", "d", CommitCategory::Custom, file));
  ASSERT_TRUE(add_commit_type("two", "n", "e", "d", CommitCategory::Custom, file));
  ASSERT_TRUE(delete_custom_commit_type("one", file));
  auto all = listing();
  // 14 built-in types plus two added, less one deleted.
  ASSERT_EQ(all.size(), 15u);
  EXPECT_EQ(all.back().key, "two");
}

TEST_F(CommitTypeFile, ToggleBuiltInWritesNothingButTheEmptyList) {
  auto toggled = toggle_commit_type_active("feat", file);
  ASSERT_THAT(toggled, IsOk()) << error_text(toggled);
  EXPECT_FALSE(toggled->is_active);
  // The built-in type is not written out as an override, so its changed flag exists only in the
  // returned record and the next listing has it active.
  EXPECT_EQ(contents(), "[]");
  EXPECT_TRUE(listing().front().is_active);
}

TEST_F(CommitTypeFile, ToggledCustomTypeLeavesTheListingButStaysStored) {
  ASSERT_TRUE(add_commit_type("first", "n", "e", "d", CommitCategory::Custom, file));
  // This one is stored between two others so that the checks below can tell whether it keeps its
  // position.
  ASSERT_TRUE(add_commit_type("mine", "n", "e", "d", CommitCategory::Bugfix, file));
  ASSERT_TRUE(add_commit_type("last", "n", "e", "d", CommitCategory::Custom, file));
  auto off = toggle_commit_type_active("mine", file);
  ASSERT_THAT(off, IsOk());
  EXPECT_FALSE(off->is_active);
  // 14 built-in types plus three stored, less the one switched off.
  EXPECT_EQ(listing().size(), 16u);
  // Toggle and update look the key up among the listed types. A switched-off record is not listed,
  // so a second toggle answers not found instead of switching it back on.
  EXPECT_EQ(error_text(toggle_commit_type_active("mine", file)), "Commit type not found: mine");
  EXPECT_EQ(error_text(update_commit_type_entry(*off, file)), "Commit type not found: mine");
  // Later changes keep the switched-off record, in its place.
  ASSERT_TRUE(delete_custom_commit_type("first", file));
  auto stored = load_custom_commit_types(file).value();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], *off);
  EXPECT_EQ(stored[1].key, "last");
  // Its key is free for a new type.
  EXPECT_TRUE(add_commit_type("mine", "again", "e", "d", CommitCategory::Custom, file));
  // The file now holds two records with the key `mine`, one inactive and one active: the
  // uniqueness check does not count switched-off records. Code that reads the stored list must not
  // take its keys to be unique.
  EXPECT_EQ(load_custom_commit_types(file).value().size(), 3u);
}

TEST_F(CommitTypeFile, UpdateReplacesInPlace) {
  ASSERT_TRUE(add_commit_type("one", "n", "e", "d", CommitCategory::Custom, file));
  ASSERT_TRUE(add_commit_type("two", "n", "e", "d", CommitCategory::Custom, file));
  auto changed = custom("one");
  changed.name = "Renamed";
  EXPECT_EQ(update_commit_type_entry(changed, file).value(), changed);
  auto all = listing();
  ASSERT_EQ(all.size(), 16u);
  // The changed record keeps index 14, the first place after the built-in types, instead of moving
  // behind `two`.
  EXPECT_EQ(all[14], changed);
  EXPECT_EQ(all[15].key, "two");
  // A built-in type sent as built-in comes back changed, but nothing is stored for it.
  auto feat = default_commit_types().front();
  feat.name = "Other";
  EXPECT_EQ(update_commit_type_entry(feat, file).value(), feat);
  EXPECT_EQ(listing().front().name, "Feature");
  EXPECT_EQ(load_custom_commit_types(file).value().size(), 2u);
  EXPECT_EQ(error_text(update_commit_type_entry(custom("ghost"), file)), "Commit type not found: ghost");
}

TEST_F(CommitTypeFile, UnreadableFileListsBuiltInsAndStopsEveryChange) {
  // In order: an empty file, an object in place of the array, a record with missing fields, text
  // after the array, and a byte that is not valid UTF-8. An empty file counts as faulty, although
  // a missing one does not.
  const std::vector<std::string> faulty{"", "{\"key\":\"x\"}", "[{\"key\":\"x\"}]", "[] trailing",
                                        std::string("[\"\xff\"]")};
  for (const auto& text : faulty) {
    dir.write(".halvo-commit-types.json", text);
    EXPECT_EQ(listing(), default_commit_types()) << text;
    auto custom_types = load_custom_commit_types(file);
    ASSERT_FALSE(custom_types) << text;
    // The invalid byte is reported as a failure to read (Io), while the other four are read and
    // then fail to parse (InvalidData).
    auto expected_kind = text.find('\xff') != std::string::npos ? ErrorKind::Io : ErrorKind::InvalidData;
    EXPECT_EQ(custom_types.error().kind(), expected_kind) << text;
    // Both uses of `feat` would get another answer on a readable file, so the file error shows
    // that reading comes first for them too.
    std::vector<std::string> refusals{
        error_text(add_commit_type("new-one", "n", "e", "d", CommitCategory::Custom, file)),
        error_text(update_commit_type_entry(custom("feat"), file)),
        error_text(delete_custom_commit_type("feat", file)),
        error_text(toggle_commit_type_active("feat", file)),
    };
    for (const auto& r : refusals)
      EXPECT_TRUE(r.starts_with(expected_kind == ErrorKind::Io ? "IO error: " : "Parse error: ")) << r;
    EXPECT_EQ(contents(), text);
  }
  // The last text of the loop, the one with the invalid byte, is still on disk. Ten characters is
  // the length of the prefix `IO error: `.
  EXPECT_EQ(error_text(load_custom_commit_types(file)).substr(0, 10), "IO error: ");
}

// Each failure of the catalogue is of the kind a caller decides on, in its own words.
TEST_F(CommitTypeFile, EachFailureIsOfItsKind) {
  // Takes a result of any value type. An unexpected success becomes an error with the text `ok`,
  // which matches none of the expected beginnings and so fails its case.
  auto error_of = [](const auto& r) { return r ? Error("ok") : r.error(); };
  auto add = [&](std::string key) { return error_of(add_commit_type(key, "n", "e", "d", CommitCategory::Custom, file)); };
  struct Case {
    std::string_view what;
    Error error;
    ErrorKind kind;
    std::string text;  // its start
  };
  // In order: the last two change the file first.
  const std::vector<Case> cases{
      {"a key not in kebab case", add("my_type"), ErrorKind::InvalidArgument,
       "Invalid key format: my_type. Must be kebab-case (e.g., 'my-commit-type')"},
      {"a key taken", add("feat"), ErrorKind::AlreadyExists, "Key already exists: feat"},
      {"an unknown key", error_of(toggle_commit_type_active("ghost", file)), ErrorKind::NotFound,
       "Commit type not found: ghost"},
      {"a built-in type", error_of(delete_custom_commit_type("feat", file)), ErrorKind::FailedPrecondition,
       "Cannot delete default commit type: feat"},
      {"a file that does not parse",
       [&] {
         dir.write(".halvo-commit-types.json", "[] trailing");
         return add("new-one");
       }(),
       ErrorKind::InvalidData, "Parse error: "},
      {"a file that cannot be read",
       [&] {
         // The unparsable file of the case before has to go first, since a directory cannot be
         // created where a file exists.
         fs::remove(file);
         fs::create_directory(file);
         return add("new-one");
       }(),
       ErrorKind::Io, "IO error: Is a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind) << c.what << ": " << c.error.text();
    EXPECT_TRUE(c.error.text().starts_with(c.text)) << c.what << ": " << c.error.text();
  }
}

TEST_F(CommitTypeFile, FolderInThePlaceOfTheFile) {
  fs::create_directory(file);
  EXPECT_EQ(listing(), default_commit_types());
  EXPECT_EQ(error_text(add_commit_type("new-one", "n", "e", "d", CommitCategory::Custom, file)),
            "IO error: Is a directory");
  // The folder is empty, so a plain filesystem remove would delete it. The reset has to report the
  // error and leave it in place.
  EXPECT_EQ(error_text(reset_commit_types(file)), "IO error: Is a directory");
  EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(CommitTypeFile, ResetRemovesTheFile) {
  ASSERT_TRUE(add_commit_type("one", "n", "e", "d", CommitCategory::Custom, file));
  // Switched off, the record is no longer listed but still stored, so the reset has a hidden
  // record to remove as well.
  ASSERT_TRUE(toggle_commit_type_active("one", file));
  ASSERT_TRUE(reset_commit_types(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(listing(), default_commit_types());
}

// Eight threads add five types each, 40 in all. If two adds could start from the same stored list,
// the later write would drop the other's record. The thread and loop numbers make each key
// different, so no add is refused as a duplicate.
TEST_F(CommitTypeFile, ConcurrentAddsKeepEveryRecord) {
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int j = 0; j < 5; ++j)
        EXPECT_TRUE(add_commit_type("t" + std::to_string(i) + "-" + std::to_string(j), "n", "e", "d",
                                    CommitCategory::Custom, file));
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(load_custom_commit_types(file).value().size(), static_cast<std::size_t>(kThreads * 5));
}

// Separate processes adding at once (each its own `halvo invoke`): the file
// ends with every record, and neither a lock file nor a temporary stays.
TEST_F(CommitTypeFile, AddsOfSeveralProcessesKeepEveryRecord) {
  constexpr int kProcesses = 12, kEach = 4;
  // Each child reports through its return value, 0 when all of its adds succeeded. The `&=` keeps
  // it going after a failed add, so one failure does not cut the load short.
  test::in_processes(kProcesses, [&](int i) {
    bool all = true;
    for (int j = 0; j < kEach; ++j)
      all &= add_commit_type("p" + std::to_string(i) + "-" + std::to_string(j), "n", "e", "d",
                             CommitCategory::Custom, file)
                 .has_value();
    return all ? 0 : 1;
  });
  EXPECT_EQ(load_custom_commit_types(file).value().size(), static_cast<std::size_t>(kProcesses * kEach));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  // 12 processes with four adds each give 48 records, and the directory holds the one file and
  // nothing else.
  EXPECT_EQ(names, std::vector<std::string>{".halvo-commit-types.json"});
}

// An edit waits for the lock another process holds, and goes on once it is free.
TEST_F(CommitTypeFile, AnEditWaitsForTheLockOfAnotherCycle) {
  // The lock is taken for the same path that the edit will use. It has to be released from another
  // thread, because the add below blocks this one until the lock is free.
  auto held = files::CycleLock::acquire(file);
  ASSERT_THAT(held, IsOk());
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A successful add creates the file, so its absence after 200 ms shows that the edit is still
    // waiting. This has to be checked before the release.
    EXPECT_FALSE(fs::exists(file)) << "the edit ran while the lock was held";
    held->release();
  });
  EXPECT_EQ(error_text(add_commit_type("waited", "n", "e", "d", CommitCategory::Custom, file)), "ok");
  later.join();
  EXPECT_EQ(load_custom_commit_types(file).value().size(), 1u);
}

// Temporaries that killed saves left beside the file go when it is next read
// or written; one of a live process (a save under way) stays.
TEST_F(CommitTypeFile, ReadsAndWritesSweepStaleTemporaries) {
  // The double dot is the writer's own dot followed by the one that begins the file's name.
  const std::string prefix = "..halvo-commit-types.json.tmp-";  // the atomic writer's ".<name>.tmp-<pid>-<n>"
  const std::vector<std::pair<std::string, std::function<void()>>> roads = {
      {"read", [&] { (void)load_all_commit_types(file); }},
      {"write", [&] { ASSERT_TRUE(add_commit_type("swept", "n", "e", "d", CommitCategory::Custom, file)); }},
  };
  for (const auto& [road, run] : roads) {
    const auto dead = std::to_string(platform_test::ended_pid());
    // The two names differ in the process id, which decides: an ended process cannot finish its
    // save, while this test's own id stands for a save under way.
    const auto stale = dir / (prefix + dead + "-0"), live = dir / (prefix + std::to_string(::getpid()) + "-99");
    std::ofstream(stale) << "[";
    std::ofstream(live) << "[";
    run();
    EXPECT_FALSE(fs::exists(stale)) << road;
    EXPECT_TRUE(fs::exists(live)) << road;
    // The live temporary has the same name in both rounds, so it is removed before the next one
    // starts.
    fs::remove(live);
  }
}

}  // namespace
}  // namespace halvo::commit
