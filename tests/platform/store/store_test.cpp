#include "platform/store/store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/env/env.h"
#include "platform/paths/scratch.h"
#include "testkit/file_size_limit.h"
#include "testkit/processes.h"
#include "testkit/result_matchers.h"

namespace halvo::store {
namespace {

namespace fs = std::filesystem;
using platform_test::Scratch;
using platform_test::mode_of;
using platform_test::ended_pid;

class StoreTest : public ::testing::Test {
 protected:
  Scratch s;
  env::ScopedOverride data{"HALVO_DATA_DIR", (s / "data").string()};
};

TEST_F(StoreTest, MissingFileReadsEmptyAndFirstSaveCreatesIt) {
  auto store = Store::open("halvo_test_store.json");
  ASSERT_THAT(store, IsOk());
  EXPECT_TRUE((*store)->keys().empty());
  EXPECT_EQ((*store)->get("DATABASE_URL"), std::nullopt);
  EXPECT_FALSE(fs::exists(s / "data"));  // opening writes nothing

  (*store)->set("b", "text");
  (*store)->set("a", json::Value{{"n", 1}});
  ASSERT_TRUE((*store)->save().has_value());
  fs::path file = s / "data/halvo_test_store.json";
  EXPECT_EQ((*store)->path(), file);
  EXPECT_EQ(mode_of(s / "data"), 0700u);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(json::Value::parse(Scratch::read(file)), (json::Value{{"a", {{"n", 1}}}, {"b", "text"}}));
  EXPECT_EQ((*store)->keys(), (std::vector<std::string>{"a", "b"}));

  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(s / "data"), fs::directory_iterator()), 1);
}

TEST_F(StoreTest, OneStorePerFileForTheWholeProcess) {
  auto a = Store::open("halvo_shared.json");
  auto b = Store::open("./halvo_shared.json");
  auto c = Store::open_at(s / "data/halvo_shared.json");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(a->get(), c->get());
  (*a)->set("k", 1);
  EXPECT_EQ((*b)->get("k"), json::Value(1));
  auto other = Store::open("halvo_other.json");
  ASSERT_THAT(other, IsOk());
  EXPECT_NE(a->get(), other->get());
  EXPECT_FALSE((*other)->has("k"));
}

TEST_F(StoreTest, ExistingFileIsReadAndKeptAcrossEdits) {
  s.write("data/user_settings.json", R"({"birthdate":"1990-05-17","other":[1,2]})");
  auto store = Store::open("user_settings.json");
  ASSERT_THAT(store, IsOk());
  EXPECT_EQ((*store)->get("birthdate"), json::Value("1990-05-17"));
  EXPECT_TRUE((*store)->remove("other"));
  EXPECT_FALSE((*store)->remove("other"));
  (*store)->set("birthdate", "2000-01-01");
  ASSERT_TRUE((*store)->save());
  EXPECT_EQ(json::Value::parse(Scratch::read(s / "data/user_settings.json")),
            (json::Value{{"birthdate", "2000-01-01"}}));

  s.write("data/user_settings.json", R"({"birthdate":"1985-12-24"})");  // changed behind our back
  ASSERT_TRUE((*store)->reload());
  EXPECT_EQ((*store)->get("birthdate"), json::Value("1985-12-24"));

  // A file gone or damaged since: reload fails and what is held stays.
  fs::remove(s / "data/user_settings.json");
  auto gone = (*store)->reload();
  ASSERT_FALSE(gone.has_value());
  EXPECT_THAT(gone, HasError(::testing::StartsWith("Io(")));
  s.write("data/user_settings.json", "{");
  EXPECT_FALSE((*store)->reload().has_value());
  EXPECT_EQ((*store)->get("birthdate"), json::Value("1985-12-24"));
}

TEST_F(StoreTest, CorruptFileIsAnErrorAndLeftUntouched) {
  const std::pair<const char*, const char*> cases[] = {
      {"halvo_broken.json", "{\"a\": 1,"},
      {"halvo_array.json", "[1,2,3]"},
      {"halvo_text.json", "\"just text\""},
  };
  for (const auto& [name, content] : cases) {
    fs::path file = s.write(std::string("data/") + name, content);
    auto store = Store::open(name);
    ASSERT_FALSE(store.has_value()) << name;
    EXPECT_THAT(store, HasError(::testing::StartsWith("Json(")));
    EXPECT_THAT(store, HasError(::testing::HasSubstr(file.string())));
    EXPECT_EQ(Scratch::read(file), content);
    // Still an error on the next try: a failed open is not remembered as empty.
    EXPECT_FALSE(Store::open(name).has_value());
  }
  // Once mended, the file opens.
  s.write("data/halvo_broken.json", R"({"a":1})");
  auto mended = Store::open("halvo_broken.json");
  ASSERT_THAT(mended, IsOk());
  EXPECT_EQ((*mended)->get("a"), json::Value(1));
}

TEST_F(StoreTest, UnreadableFileIsAnError) {
  // A folder where the file should be cannot be read, not even by root.
  fs::create_directories(s / "data/halvo_folder.json");
  auto store = Store::open("halvo_folder.json");
  ASSERT_FALSE(store.has_value());
  EXPECT_THAT(store, HasError(::testing::StartsWith("Io(")));
  EXPECT_TRUE(fs::is_directory(s / "data/halvo_folder.json"));

  if (::geteuid() == 0) return;  // root reads files whatever their mode
  fs::path file = s.write("data/halvo_locked.json", R"({"a":1})");
  ::chmod(file.c_str(), 0);
  auto locked = Store::open("halvo_locked.json");
  ASSERT_FALSE(locked.has_value());
  EXPECT_THAT(locked, HasError(::testing::StartsWith("Io(")));
}

TEST_F(StoreTest, FailedSaveKeepsTheOldFileAndTheValueInMemory) {
  auto store = Store::open("halvo_fail.json");
  ASSERT_THAT(store, IsOk());
  (*store)->set("a", 1);
  ASSERT_TRUE((*store)->save());
  // The folder replaced by a file: the save cannot create its temporary file.
  fs::rename(s / "data", s / "data-moved");
  s.write("data", "not a folder");
  (*store)->set("a", 2);
  auto saved = (*store)->save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved, HasError(::testing::StartsWith("Io(")));
  EXPECT_EQ((*store)->get("a"), json::Value(2));
  EXPECT_EQ(json::Value::parse(Scratch::read(s / "data-moved/halvo_fail.json")), (json::Value{{"a", 1}}));
}

// A file damaged while the store is open fails the next save with the
// reader's error and is left as it is; the memory keeps the value, and once the
// file is mended the save lays it over what the file holds.
TEST_F(StoreTest, ASaveOverAFileDamagedMeanwhileFailsAndKeepsIt) {
  struct Case {
    const char* name;
    const char* content;  // none: a folder in the file's place
    const char* error;
  };
  const Case cases[] = {
      {"halvo_damaged_text.json", "{\"a\": 1,", "Json("},
      {"halvo_damaged_array.json", "[1]", "Json("},
      {"halvo_damaged_folder.json", nullptr, "Io("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = Store::open(c.name);
    ASSERT_THAT(store, IsOk());
    (*store)->set("a", 1);
    ASSERT_TRUE((*store)->save());
    const fs::path file = s / "data" / c.name;
    fs::remove(file);
    if (c.content)
      s.write(std::string("data/") + c.name, c.content);
    else
      fs::create_directory(file);

    (*store)->set("b", 2);
    auto saved = (*store)->save();
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved, HasError(::testing::StartsWith(c.error)));
    EXPECT_THAT(saved, HasError(::testing::HasSubstr(file.string())));
    if (c.content)
      EXPECT_EQ(Scratch::read(file), c.content);
    else
      EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ((*store)->get("b"), json::Value(2));

    fs::remove_all(file);
    s.write(std::string("data/") + c.name, R"({"a":1,"c":3})");
    ASSERT_TRUE((*store)->save());
    EXPECT_EQ(json::Value::parse(Scratch::read(file)), (json::Value{{"a", 1}, {"b", 2}, {"c", 3}}));
  }
}

// A full disk: the error names the store file and the failed step, not the
// temporary file; the file and the memory keep what they had.
TEST_F(StoreTest, AFullDiskNamesTheStoreFileAndTheStep) {
  auto store = Store::open("halvo_full.json");
  ASSERT_THAT(store, IsOk());
  (*store)->set("a", 1);
  ASSERT_TRUE((*store)->save());
  (*store)->set("a", 2);
  Status saved;
  {
    halvo::test::ScopedFileSizeLimit full(1);
    saved = (*store)->save();
  }
  ASSERT_FALSE(saved);
  const fs::path file = s / "data/halvo_full.json";
  EXPECT_EQ(saved.error().text(), "Io(Cannot write " + file.string() + ": File too large)");
  EXPECT_EQ(json::Value::parse(Scratch::read(file)), (json::Value{{"a", 1}}));
  EXPECT_EQ((*store)->get("a"), json::Value(2));
  EXPECT_EQ(std::distance(fs::directory_iterator(s / "data"), fs::directory_iterator()), 1);
}

// A change saved with its save takes effect only when the save does: refused, the file and the
// memory keep what they had and the next save does not write it; a key set earlier and not yet
// saved stays for that save.
TEST_F(StoreTest, AChangeAndItsSaveTakeEffectTogetherOrNotAtAll) {
  using Json = json::Value;
  const struct Case {
    const char* name;
    std::function<Status(Store&)> run;
    Json after;
  } cases[] = {
      {"set_and_save", [](Store& st) { return st.set_and_save("a", 2); }, {{"a", 2}, {"b", 1}, {"p", 1}}},
      {"save_changes", [](Store& st) { return st.save_changes({{"a", 2}, {"b", std::nullopt}, {"c", 3}}); },
       {{"a", 2}, {"c", 3}, {"p", 1}}},
      {"remove_and_save", [](Store& st) { return st.remove_and_save("b"); }, {{"a", 1}, {"p", 1}}},
      {"change_and_save",
       [](Store& st) {
         return st.change_and_save([](Json& e) {
           e["a"] = e["a"].get<int>() + 1;
           e.erase("b");
           return true;
         });
       },
       {{"a", 2}, {"p", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("halvo_step_") + c.name + ".json";
    const fs::path file = s / "data" / name;
    auto opened = Store::open(name);
    ASSERT_THAT(opened, IsOk());
    Store& store = **opened;
    store.set("a", 1);
    store.set("b", 1);
    ASSERT_TRUE(store.save());
    store.set("p", 1);  // not saved yet
    const std::string before = Scratch::read(file);

    Status saved;
    {
      halvo::test::ScopedFileSizeLimit full(1);
      saved = c.run(store);
    }
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "Io(Cannot write " + file.string() + ": File too large)");
    EXPECT_EQ(Scratch::read(file), before);
    EXPECT_EQ(store.entries(), (Json{{"a", 1}, {"b", 1}, {"p", 1}}));
    ASSERT_TRUE(store.save());
    EXPECT_EQ(Json::parse(Scratch::read(file)), (Json{{"a", 1}, {"b", 1}, {"p", 1}}));

    ASSERT_TRUE(c.run(store));
    EXPECT_EQ(Json::parse(Scratch::read(file)), c.after);
    EXPECT_EQ(store.entries(), c.after);
  }

  // A change that finds nothing to do writes nothing, so even a full disk does not refuse it.
  auto store = Store::open("halvo_step_nothing.json");
  ASSERT_THAT(store, IsOk());
  ASSERT_TRUE((*store)->set_and_save("a", 1));
  {
    halvo::test::ScopedFileSizeLimit full(1);
    EXPECT_TRUE((*store)->change_and_save([](json::Value& e) { return e.erase("absent") > 0; }));
  }
  EXPECT_EQ((*store)->entries(), (json::Value{{"a", 1}}));
  // A key another process saved is removed from the file though this process never read it.
  s.write("data/halvo_step_nothing.json", R"({"a":1,"x":2})");
  ASSERT_TRUE((*store)->remove_and_save("x"));
  EXPECT_EQ(json::Value::parse(Scratch::read(s / "data/halvo_step_nothing.json")), (json::Value{{"a", 1}}));
}

// Changes of several stores saved as one: every file and every memory takes them, keys set
// earlier and not yet saved included, or, when one file cannot be written, none does and the
// failure names that store with its save's error; a store without changes is not written.
TEST_F(StoreTest, StoresSavedTogetherTakeTheirChangesAllOrNone) {
  using Json = json::Value;
  auto a = Store::open("halvo_together_a.json"), b = Store::open("halvo_together_b.json"),
       c = Store::open("halvo_together_c.json");
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE((*a)->set_and_save("k", "a0"));
  ASSERT_TRUE((*b)->set_and_save("k", "b0"));
  (*b)->set("pending", 1);  // not saved yet
  const fs::path file_a = s / "data/halvo_together_a.json", file_b = s / "data/halvo_together_b.json";
  const std::string before_a = Scratch::read(file_a), before_b = Scratch::read(file_b);

  // The second file grows past the limit the first stays within.
  std::expected<void, SaveFailure> saved;
  {
    halvo::test::ScopedFileSizeLimit full(4096);
    saved = save_together({{*a, {{"k", "a1"}}}, {*b, {{"k", std::string(8192, 'b')}, {"gone", std::nullopt}}}});
  }
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().store, 1u);
  EXPECT_EQ(saved.error().error.text(), "Io(Cannot write " + file_b.string() + ": File too large)");
  EXPECT_EQ(saved.error().error.kind(), ErrorKind::TooLarge);
  EXPECT_EQ(Scratch::read(file_a), before_a);
  EXPECT_EQ(Scratch::read(file_b), before_b);
  EXPECT_EQ((*a)->entries(), (Json{{"k", "a0"}}));
  EXPECT_EQ((*b)->entries(), (Json{{"k", "b0"}, {"pending", 1}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(s / "data"), fs::directory_iterator()), 2);

  // A key another process saved meanwhile is kept, as one store's save keeps it.
  s.write("data/halvo_together_a.json", R"({"k":"a0","other":true})");
  ASSERT_TRUE(save_together({{*a, {{"k", "a1"}}}, {*c, {}}, {*b, {{"k", "b1"}}}, {*a, {{"n", 2}}}}));
  EXPECT_EQ(Json::parse(Scratch::read(file_a)), (Json{{"k", "a1"}, {"n", 2}, {"other", true}}));
  EXPECT_EQ(Json::parse(Scratch::read(file_b)), (Json{{"k", "b1"}, {"pending", 1}}));
  EXPECT_EQ((*a)->entries(), (Json{{"k", "a1"}, {"n", 2}, {"other", true}}));
  EXPECT_EQ((*b)->entries(), (Json{{"k", "b1"}, {"pending", 1}}));
  EXPECT_FALSE(fs::exists(s / "data/halvo_together_c.json"));
  EXPECT_EQ(mode_of(file_a), 0600u);
  EXPECT_EQ(mode_of(file_b), 0600u);
}

TEST_F(StoreTest, BadFileNamesAreRefused) {
  for (std::string name : {"", "../escape.json", "sub/../../escape.json", "/etc/passwd"}) {
    auto store = Store::open(name);
    ASSERT_FALSE(store.has_value()) << name;
    EXPECT_THAT(store, HasError(::testing::StartsWith("Path(")));
  }
}

TEST_F(StoreTest, ConcurrentSetAndSaveLoseNothingAndReadersNeverSeeAHalfFile) {
  auto opened = Store::open("halvo_concurrent.json");
  ASSERT_THAT(opened, IsOk());
  auto store = *opened;
  ASSERT_TRUE(store->save());
  fs::path file = store->path();

  std::atomic<bool> done{false};
  std::atomic<int> bad_reads{0};
  std::thread reader([&] {
    while (!done) {
      std::string text = Scratch::read(file);
      if (!json::Value::accept(text)) ++bad_reads;
    }
  });
  constexpr int kThreads = 8, kKeys = 40;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int k = 0; k < kKeys; ++k) {
        store->set("t" + std::to_string(t) + "_" + std::to_string(k), std::string(200, 'x'));
        if (k % 4 == 0) {
          EXPECT_TRUE(store->save());
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  ASSERT_TRUE(store->save());
  done = true;
  reader.join();

  EXPECT_EQ(bad_reads, 0);
  auto on_disk = json::Value::parse(Scratch::read(file));
  EXPECT_EQ(on_disk.size(), size_t{kThreads * kKeys});
  EXPECT_EQ(on_disk, store->entries());
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// Another process saved the file since this one read it (played here by
// writing the file directly): a save lays this process's changes over what
// is there now instead of writing back its old copy.
TEST_F(StoreTest, ASaveKeepsWhatAnotherProcessSavedMeanwhile) {
  auto opened = Store::open("halvo_merge.json");
  ASSERT_THAT(opened, IsOk());
  auto& store = **opened;
  store.set("old", 1);
  store.set("gone", 1);
  ASSERT_TRUE(store.save());
  const fs::path file = s / "data/halvo_merge.json";

  s.write("data/halvo_merge.json", R"({"old":1,"gone":1,"theirs":"t"})");
  store.set("mine", "m");
  store.remove("gone");
  store.update([](json::Value& e) { e["old"] = 2; });
  ASSERT_TRUE(store.save());
  const json::Value merged = {{"mine", "m"}, {"old", 2}, {"theirs", "t"}};
  EXPECT_EQ(json::Value::parse(Scratch::read(file)), merged);
  EXPECT_EQ(store.entries(), merged);

  // Saved changes are not laid over again: the other process's later value stands.
  s.write("data/halvo_merge.json", R"({"mine":"theirs now","old":2,"theirs":"t"})");
  ASSERT_TRUE(store.save());
  EXPECT_EQ(json::Value::parse(Scratch::read(file))["mine"], "theirs now");

  // clear() takes every key, also those saved by others since.
  store.clear();
  s.write("data/halvo_merge.json", R"({"late":1})");
  store.set("after", true);
  ASSERT_TRUE(store.save());
  EXPECT_EQ(json::Value::parse(Scratch::read(file)), (json::Value{{"after", true}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(s / "data"), fs::directory_iterator()), 1);
}

// Separate processes saving one store file at once, each its own keys: no key is lost.
TEST_F(StoreTest, SavesOfSeveralProcessesKeepEveryKey) {
  constexpr int kProcesses = 8, kRounds = 12;
  halvo::test::in_processes(kProcesses, [&](int i) {
    auto store = Store::open("halvo_many.json");
    bool all = store.has_value();
    for (int r = 0; all && r < kRounds; ++r) {
      (*store)->set("p" + std::to_string(i) + "-" + std::to_string(r), r);
      all = (*store)->save().has_value();
    }
    return all ? 0 : 1;
  });
  auto on_disk = json::Value::parse(Scratch::read(s / "data/halvo_many.json"));
  EXPECT_EQ(on_disk.size(), static_cast<std::size_t>(kProcesses * kRounds));
  EXPECT_EQ(std::distance(fs::directory_iterator(s / "data"), fs::directory_iterator()), 1);
}

}  // namespace
TEST_F(StoreTest, OpeningRemovesTemporariesThatInterruptedSavesLeft) {
  fs::create_directories(s / "data");
  const std::string tokens = ".halvo_oauth_tokens.json.tmp-";
  const auto dead = std::to_string(ended_pid()), mine = std::to_string(::getpid());
  const std::vector<std::string> stale{tokens + dead + "-0", tokens + dead + "-17"};
  const std::vector<std::string> kept{
      tokens + mine + "-3",                       // a save of this process may be going on
      tokens + "1-0",                             // a live process
      ".halvo_other.json.tmp-" + dead + "-0",     // another file's
      tokens + dead + "-x",                       // not a name the writer makes
      "halvo_oauth_tokens.json.tmp-" + dead + "-0",
  };
  for (const auto& name : stale) std::ofstream(s / "data" / name) << R"({"access_token":"SECRET"})";
  for (const auto& name : kept) std::ofstream(s / "data" / name) << "{}";

  auto store = Store::open("halvo_oauth_tokens.json");
  ASSERT_THAT(store, IsOk());
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(s / "data" / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(s / "data" / name)) << name;
}

}  // namespace halvo::store
