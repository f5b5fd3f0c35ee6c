// The affirmation commands against the local REST server, with the cached
// lists in the secure storage of a temporary roaming folder.
#include <fstream>
#include <future>
#include "domains/productivity/lumen_day/core/affirmation_service.h"
#include "platform/files/read_file.h"
#include "platform/env/settings.h"
#include "routine_fixture.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::lumen_day::test {
namespace {

using Json = json::Value;

// Adds the affirmation service to the routine fixture, wired to the loopback REST server, the
// secure storage and the fixture's clock. Tests can therefore predict timestamps and compare three
// views of the same data: the command's answer, the database rows and the cache files.
class AffirmationCommands : public RoutineCommands {
 protected:
  void SetUp() override {
    RoutineCommands::SetUp();
    // A skip inside the base SetUp only returns from that function, so without this check the
    // setup below would run without what the base was meant to prepare.
    if (IsSkipped()) return;
    halvo::test::truncate_tables(db, {"affirmations"});
    auto client = new_supabase_client(halvo::test::loopback_outside());
    ASSERT_THAT(client, IsOk());
    auto storage = build_secure_storage_client(env::process_settings());
    ASSERT_THAT(storage, IsOk());
    folder = storage->folder();
    commands.app().manage(std::make_shared<AffirmationService>(*client, *storage, clock));
  }
  // The request spells its keys in camel case (affirmationType), while the record that comes back
  // uses the column names (affirmation_type).
  Json create(const std::string& text, const std::string& type) {
    return commands.ok_json("create_affirmation", {{"req", {{"text", text}, {"affirmationType", type}}}});
  }
  std::filesystem::path folder;
};

TEST_F(AffirmationCommands, CreateListPickUpdateDelete) {
  EXPECT_EQ(commands.ok_json("get_morning_affirmations"), Json::array());
  // Picking from an empty list answers null, not an error.
  EXPECT_EQ(commands.ok_json("get_random_evening_affirmation"), Json());
  // An empty list is not written to the cache, so the next read asks the server again.
  EXPECT_FALSE(std::filesystem::exists(folder / "affirmations_morning.enc"));

  // The type is matched with its capital letter, and a mismatch is refused before any row is
  // written.
  EXPECT_EQ(commands.error("create_affirmation", {{"req", {{"text", "x"}, {"affirmationType", "morning"}}}}),
            "Invalid affirmation type");
  EXPECT_EQ(halvo::test::count_rows(db, "affirmations"), 0);
  auto made = create("I am calm", "Morning");
  EXPECT_EQ(made["affirmation_type"], "Morning");
  EXPECT_EQ(made["is_active"], true);
  EXPECT_EQ(made["created_at"], "2025-06-11T07:00:00Z");
  EXPECT_EQ(halvo::test::count_rows(db, "affirmations"), 1);
  EXPECT_EQ(commands.ok_json("get_morning_affirmations"), Json::array({made}));
  EXPECT_EQ(commands.ok_json("get_random_morning_affirmation"), made);

  // An item with an unknown type is skipped silently while the others are stored: one existing row
  // plus "a" and "c" gives three.
  EXPECT_EQ(commands.ok_json("batch_create_affirmations", {{"affirmations",
                                                            {{{"text", "a"}, {"affirmationType", "Morning"}},
                                                             {{"text", "b"}, {"affirmationType", "bad"}},
                                                             {{"text", "c"}, {"affirmationType", "Evening"}}}}}),
            Json());
  EXPECT_EQ(halvo::test::count_rows(db, "affirmations"), 3);
  // An item of the wrong shape fails the whole call before the valid item ahead of it is inserted,
  // so the count stays at three.
  EXPECT_FALSE(commands.invoke("batch_create_affirmations",
                               {{"affirmations", {{{"text", "a"}, {"affirmationType", "Morning"}}, 3}}}));
  EXPECT_EQ(halvo::test::count_rows(db, "affirmations"), 3);

  clock.advance(std::chrono::seconds(5));
  const std::string id = made["id"];
  EXPECT_EQ(commands.ok_json("update_affirmation", {{"id", id}, {"newText", "I am calmer"}}), Json());
  // An id that matches nothing is not an error for update, nor for delete below.
  EXPECT_EQ(commands.ok_json("update_affirmation", {{"id", "unknown"}, {"newText", "z"}}), Json());
  auto morning = commands.ok_json("get_morning_affirmations");
  ASSERT_EQ(morning.size(), 2u);
  EXPECT_EQ(morning[0]["text"], "I am calmer");
  EXPECT_EQ(morning[0]["created_at"], "2025-06-11T07:00:00Z");
  // Reads the database directly, because the list command may answer from the cache and would not
  // prove that the server was updated.
  EXPECT_EQ(halvo::test::query_value(db, "SELECT text FROM affirmations WHERE id = $1", {id}), "I am calmer");

  EXPECT_EQ(commands.ok_json("delete_affirmation", {{"id", id}}), Json());
  // Pasted unescaped into a query string, this id would add a filter matching other rows; the
  // counts that follow show that it is taken as a plain value.
  EXPECT_EQ(commands.ok_json("delete_affirmation", {{"id", "&id=neq.x"}}), Json());
  EXPECT_EQ(commands.ok_json("get_morning_affirmations").size(), 1u);
  EXPECT_EQ(halvo::test::count_rows(db, "affirmations"), 2);
}

TEST_F(AffirmationCommands, TheCacheAnswersWhileTheServerIsDown) {
  create("first", "Evening");
  rest->server().stop();
  auto failed = commands.invoke("create_affirmation", {{"req", {{"text", "second"}, {"affirmationType", "Evening"}}}});
  ASSERT_FALSE(failed);
  // The prefix belongs to answers in which the server refuses the insert; a failed connection
  // surfaces with its own text.
  EXPECT_FALSE(failed.error().text().starts_with("Failed to save affirmation"));
  auto cached = commands.ok_json("get_evening_affirmations");
  // The record whose insert failed is in the cached list all the same, so an error from create
  // does not mean that nothing was kept.
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[1]["text"], "second");
  EXPECT_TRUE(commands.error("get_morning_affirmations").size() > 0);  // no cache: the server is asked
}

TEST_F(AffirmationCommands, ServerRefusalsAndABrokenCache) {
  rest->server().fail({.method = "POST", .path_prefix = "/rest/v1/affirmations", .status = 409, .body = "dup", .times = 1});
  EXPECT_EQ(commands.error("create_affirmation", {{"req", {{"text", "x"}, {"affirmationType", "Morning"}}}}),
            "Failed to save affirmation: 409 Conflict - dup");
  // No evening list is cached yet, so this read does reach the server. The failure has no body,
  // and the message then ends after the status without a dash.
  rest->server().fail({.method = "GET", .path_prefix = "/rest/v1/affirmations", .status = 404, .times = 1});
  EXPECT_EQ(commands.error("get_evening_affirmations"), "Failed to get affirmations: 404 Not Found");
  auto storage = build_secure_storage_client(env::process_settings());
  ASSERT_TRUE(storage->store("affirmations_evening", "not json"));
  // An unreadable cache is an error, not a miss that falls back to the server. Delete fails as
  // well, since it has to go through the cached lists to find the id.
  EXPECT_FALSE(commands.invoke("get_evening_affirmations"));
  EXPECT_FALSE(commands.invoke("delete_affirmation", {{"id", "x"}}));
  // An insert of that type replaces the broken entry with its own record.
  create("fresh", "Evening");
  EXPECT_EQ(commands.ok_json("get_evening_affirmations").size(), 1u);
}

TEST_F(AffirmationCommands, ConcurrentInsertsKeepEveryRecordInTheCache) {
  std::vector<std::future<Result<std::string>>> calls;
  // The async launch policy forces real threads; a deferred call would run inside get(), one after
  // another, and would not test overlapping inserts. Were reading, extending and writing the
  // cached list not one step, two calls could start from the same list and lose a record.
  for (int i = 0; i < 6; ++i)
    calls.push_back(std::async(std::launch::async, [this, i] {
      return commands.invoke("create_affirmation",
                             {{"req", {{"text", std::to_string(i)}, {"affirmationType", "Morning"}}}});
    }));
  for (auto& c : calls) EXPECT_TRUE(c.get());
  EXPECT_EQ(commands.ok_json("get_morning_affirmations").size(), 6u);
}

TEST(SecureStorage, ScrambledFilesAndTheirFaults) {
  halvo::test::ScopedDataDirs dirs;
  auto storage = build_secure_storage_client(env::process_settings());
  ASSERT_THAT(storage, IsOk());
  EXPECT_EQ(storage->folder(), dirs.roaming() / "LumenDay" / "secure_storage");
  // A missing entry is a success holding no value, which keeps it apart from a failure and from a
  // stored empty text, checked further down.
  EXPECT_EQ(*storage->load("absent"), std::optional<std::string>());
  EXPECT_TRUE(storage->remove("absent"));

  // Being longer than the key, the text makes the scrambling start over in the key, and its
  // multi-byte letters show that it works on bytes.
  const std::string text = "Grüße, a text longer than the twenty-eight bytes of the key ✓";
  ASSERT_TRUE(storage->store("k", text));
  auto raw = files::read_file_bytes(storage->folder() / "k.enc");
  ASSERT_THAT(raw, IsOk());
  ASSERT_EQ(raw->size(), text.size());
  // Scrambling a second time with the same key restores the text, so one function serves both
  // directions.
  EXPECT_EQ(scramble(*raw, kDefaultScrambleKey), text);
  EXPECT_EQ(kDefaultScrambleKey.size(), 28u);
  // Overwriting with a shorter text checks that no tail of the longer one remains in the file.
  ASSERT_TRUE(storage->store("k", "short"));
  EXPECT_EQ(*storage->load("k"), std::optional<std::string>("short"));
  ASSERT_TRUE(storage->store("k", ""));
  EXPECT_EQ(*storage->load("k"), std::optional<std::string>(""));

  // Altered bytes: "ab" then a lone continuation byte, and a cut-off sequence.
  ASSERT_TRUE(storage->store("k", "ab"));
  {
    std::ofstream out(storage->folder() / "k.enc", std::ios::binary | std::ios::app);
    // Scrambling depends on the position in the text, so all three bytes are scrambled and the
    // first two dropped; the appended byte then decodes to 0x80 at index 2. The inner block closes
    // the stream, and so flushes it, before the load.
    out << scramble(std::string("ab\x80", 3), kDefaultScrambleKey).substr(2);
  }
  EXPECT_EQ(storage->load("k").error().text(), "Failed to decrypt data: invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_TRUE(std::filesystem::exists(storage->folder() / "k.enc"));
  // The bytes after "a" begin a three-byte sequence whose last byte is missing, so the fault is
  // placed at index 1, where the sequence starts.
  EXPECT_EQ(decrypt_stored_value(scramble("a\xe2\x9c", "key"), "key").error().text(),
            "Failed to decrypt data: incomplete utf-8 byte sequence from index 1");
  EXPECT_TRUE(storage->remove("k"));
  EXPECT_FALSE(std::filesystem::exists(storage->folder() / "k.enc"));

  // The folder is not created again by a later store, which turns its removal into a write error.
  std::filesystem::remove_all(storage->folder());
  EXPECT_TRUE(storage->store("k", "x").error().text().starts_with("Failed to write to secure storage: "));
}

}  // namespace
}  // namespace halvo::lumen_day::test
