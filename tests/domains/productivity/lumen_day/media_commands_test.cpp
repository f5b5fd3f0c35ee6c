// The media commands: items in the secure storage, the upload to the local
// storage bucket, and the file tools.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "domains/productivity/lumen_day/backend/secure_storage.h"
#include "domains/productivity/lumen_day/backend/supabase.h"
#include "platform/dialog/dialog.h"
#include "platform/env/env.h"
#include "platform/env/settings.h"
#include "platform/files/read_file.h"
#include "routine_fixture.h"
#include "testkit/fifo.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::lumen_day::test {
namespace {

using Json = json::Value;

// Visualization and video records pass through save, load and delete commands into an encoded
// local store, uploads go to the storage routes of the loopback REST server, and the file tools
// look at files on disk. The fixture puts a client in the app for the uploads and creates the
// documents folder where test files are written. Refusals are checked twice, by their error text
// and by the server's request count, which shows that nothing was sent. The last test builds
// command harnesses of its own with different settings and reads the stored file directly.
class MediaCommands : public RoutineCommands {
 protected:
  void SetUp() override {
    RoutineCommands::SetUp();
    if (IsSkipped()) return;
    auto client = new_supabase_client(halvo::test::loopback_outside());
    ASSERT_THAT(client, IsOk());
    commands.app().manage(std::make_shared<SupabaseClient>(*client));
    // An ofstream does not create missing folders, so `file` depends on this one being there.
    std::filesystem::create_directories(dirs.documents());
  }
  // The content is just repeated 'x', so the name and the size are what the checks can tell files
  // apart by. The stream is a temporary and closes at the end of its statement, so the bytes are
  // written before the path is returned.
  std::string file(const std::string& name, std::size_t size) {
    auto path = dirs.documents() / name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path.string();
  }
  Result<std::string> upload(const std::string& path) {
    return commands.invoke("upload_visualization", {{"request", {{"file_path", path}}}});
  }
};

TEST_F(MediaCommands, ImageAndVideoRecordsRoundTrip) {
  EXPECT_EQ(commands.ok_json("load_visualization_image"), Json());
  // Deleting a record that was never saved succeeds, just as loading it gives null rather than an
  // error.
  EXPECT_EQ(commands.ok_json("delete_visualization_image"), Json());
  // The size is 2^64 - 1, the largest unsigned 64-bit value, which a detour through a double would
  // round. The unknown member `extra` is accepted and is gone from the loaded record.
  Json image = {{"image_data", "data:image/png;base64,AA=="}, {"file_name", "a.png"}, {"file_size", 18446744073709551615ull},
                {"mime_type", "image/png"}, {"extra", 1}};
  EXPECT_EQ(commands.ok_json("save_visualization_image", {{"visualizationData", image}}), Json());
  EXPECT_EQ(
      commands.ok("load_visualization_image"),
      R"({"image_data":"data:image/png;base64,AA==","file_name":"a.png","file_size":18446744073709551615,"mime_type":"image/png"})");
  // A negative size is refused, as is the fractional 1.5 in the next call.
  EXPECT_FALSE(commands.invoke(
      "save_visualization_image",
      {{"visualizationData", {{"image_data", ""}, {"file_name", ""}, {"file_size", -1}, {"mime_type", ""}}}}));
  EXPECT_FALSE(commands.invoke(
      "save_visualization_image",
      {{"visualizationData", {{"image_data", ""}, {"file_name", ""}, {"file_size", 1.5}, {"mime_type", ""}}}}));
  // The record may also come as an array, its values in member order: image data, file name, size,
  // type. It replaces the record saved before.
  EXPECT_EQ(commands.ok_json("save_visualization_image", {{"visualizationData", {"", "b.png", 10, "image/png"}}}),
            Json());
  EXPECT_EQ(commands.ok_json("load_visualization_image")["file_name"], "b.png");
  EXPECT_EQ(commands.ok_json("delete_visualization_image"), Json());
  EXPECT_EQ(commands.ok_json("load_visualization_image"), Json());

  // The command reads `videoUrl` but the answer is written with `video_url`, so the output form is
  // not valid as input.
  EXPECT_FALSE(commands.invoke("save_exercise_video_url", {{"videoData", {{"video_url", "x"}}}}));
  EXPECT_EQ(commands.ok_json("save_exercise_video_url", {{"videoData", {{"videoUrl", "https://v.example/1"}}}}),
            Json());
  EXPECT_EQ(commands.ok("load_exercise_video_url"), R"({"video_url":"https://v.example/1"})");
  // A stored entry that is no record: the load fails, the delete still removes it.
  auto storage = build_secure_storage_client(env::process_settings());
  // Written through the storage client because the save command would not accept it. The text is
  // valid JSON, so what fails is reading it as a record.
  ASSERT_TRUE(storage->store("exercise_video_url", "[1]"));
  EXPECT_FALSE(commands.invoke("load_exercise_video_url"));
  EXPECT_EQ(commands.ok_json("delete_exercise_video_url"), Json());
  EXPECT_EQ(commands.ok_json("load_exercise_video_url"), Json());
}

TEST_F(MediaCommands, UploadChecksThenSendsTheEncodedName) {
  const auto url = rest->base_url();
  auto answered = upload(file("my photo#1.jpg", 10));
  ASSERT_THAT(answered, IsOk());
  // The space becomes %20 and the hash %23; a bare hash would end the URL's path and cut the name
  // short.
  EXPECT_EQ(Json::parse(*answered), url + "/storage/v1/object/public/visualizations/my%20photo%231.jpg");
  const auto sent = rest->server().requests().back();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(sent.body, std::string(10, 'x'));
  // No overwrite is asked for, which is why the second upload of the same name just below fails.
  EXPECT_EQ(sent.header("x-upsert"), "");
  // `rfind` with position 0 can match at the start alone, so this tests for a prefix and leaves
  // the server's own text open.
  EXPECT_EQ(upload(file("my photo#1.jpg", 10)).error().text().rfind("Failed to upload visualization: ", 0), 0u);
  EXPECT_EQ(commands.ok_json("delete_visualization", {{"fileName", "my photo#1.jpg"}}), Json());
  // The server logs the path decoded, so the space and the hash show as themselves. Deleting goes
  // to the object route without `public`.
  EXPECT_EQ(rest->server().requests().back().path, "/storage/v1/object/visualizations/my photo#1.jpg");

  const auto before = rest->server().requests().size();
  // The limit is 10 * 1024 * 1024 = 10485760 bytes and is inclusive: one byte more is refused,
  // while the edge file is sent.
  EXPECT_EQ(upload(file("big.png", 10485761)).error().text(), "File size exceeds 10MB limit");
  EXPECT_TRUE(upload(file("edge.png", 10485760)));
  // Extensions are matched by case, so .PNG is as unknown as no extension at all.
  EXPECT_EQ(upload(file("photo.PNG", 10)).error().text(), "Unsupported file type");
  EXPECT_EQ(upload(file("noext", 10)).error().text(), "Unsupported file type");
  // An mp3 has a known type but is no image, hence a different message from the unknown
  // extensions. At one byte over the limit the size error wins, so size is checked before format.
  EXPECT_EQ(upload(file("song.mp3", 10)).error().text(), "Unsupported file format");
  EXPECT_EQ(upload(file("loud.mp3", 10485761)).error().text(), "File size exceeds 10MB limit");
  EXPECT_EQ(upload((dirs.documents() / "missing.jpg").string()).error().text(), "File does not exist");
  std::filesystem::create_directories(dirs.documents() / "dir.jpg");
  // The folder exists and its name ends like an image, so it passes those checks and fails when it
  // is read.
  EXPECT_EQ(upload((dirs.documents() / "dir.jpg").string()).error().text().rfind("Failed to read file: ", 0), 0u);
  EXPECT_EQ(rest->server().requests().size(), before + 1);  // only the edge file was sent
  // Outside the user's folders nothing is read.
  EXPECT_FALSE(upload("/etc/passwd.png"));
  EXPECT_FALSE(commands.invoke("validate_file", {{"filePath", "/etc/hostname"}}));
}

// A FIFO or a device named like an image is no image: the check says so, and
// the upload refuses it at once, without waiting for a writer or reading a
// device that never ends.
TEST_F(MediaCommands, SpecialFilesAreNeitherValidNorRead) {
  const auto before = rest->server().requests().size();
  std::vector<std::filesystem::path> special;
  special.push_back(dirs.documents() / "pipe.png");
  // Opening a FIFO for reading normally blocks until a writer comes, so a check that opened it
  // first would hang.
  halvo::test::make_fifo(special.back());
  // A character device that never ends (as /dev/zero), where this user may make one.
  if (::mknod((dirs.documents() / "zero.png").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0)
    special.push_back(dirs.documents() / "zero.png");
  for (const auto& path : special) {
    // The outer value tells whether the call answered without a writer, the inner one is the
    // command's own result; hence the double dereference below.
    auto checked = halvo::test::answer_before_writer(path, [&] {
      return commands.invoke("validate_file", {{"filePath", path.string()}});
    });
    ASSERT_TRUE(checked) << path;
    // The check answers with is_valid false instead of failing, while the upload of the same path
    // is an error.
    EXPECT_EQ(Json::parse(**checked)["is_valid"], false) << path;
    auto sent = halvo::test::answer_before_writer(path, [&] { return upload(path.string()); });
    ASSERT_TRUE(sent) << "the upload waited for a writer: " << path;
    EXPECT_EQ(sent->error().text(), "Failed to read file: not a regular file") << path;
  }
  EXPECT_EQ(rest->server().requests().size(), before);
}

TEST_F(MediaCommands, FileTools) {
  auto checked = commands.invoke("validate_file", {{"filePath", file("photo.png", 10485760)}});
  EXPECT_EQ(*checked, R"({"name":"photo.png","size":10485760,"mime_type":"image/png","is_valid":true})");
  // One byte over the limit is still described, just marked as not valid. A missing file, further
  // down, is an error.
  EXPECT_EQ(commands.ok_json("validate_file", {{"filePath", file("photo.png", 10485761)}})["is_valid"], false);
  auto upper = commands.ok_json("validate_file", {{"filePath", file("photo.PNG", 1)}});
  // The capital extension gives the general binary type here, in line with the upload refusing it
  // as unsupported.
  EXPECT_EQ(upper["mime_type"], "application/octet-stream");
  EXPECT_EQ(commands.ok_json("validate_file", {{"filePath", file("bell.mp3", 1)}})["mime_type"], "audio/mpeg");
  EXPECT_EQ(commands.error("validate_file", {{"filePath", (dirs.documents() / "nope").string()}}),
            "File does not exist");

  EXPECT_EQ(
      commands.ok("get_available_timer_sounds"),
      R"([{"name":"Bell","duration_seconds":2.0,"is_valid":true},{"name":"Chime","duration_seconds":3.0,"is_valid":true},)"
      R"({"name":"Gong","duration_seconds":5.0,"is_valid":true},{"name":"Nature","duration_seconds":4.0,"is_valid":true}])");
  EXPECT_EQ(commands.ok_json("play_timer_sound", {{"soundName", ""}}), Json());
  EXPECT_FALSE(commands.invoke("play_timer_sound", {{"soundName", 3}}));
  EXPECT_EQ(commands.ok_json("get_app_data_dir"), dirs.roaming().string());

  // The script answers three openings in order: a full path, a cancelled dialog and a relative
  // path. The cancel comes back as null and the relative path as an error.
  auto scripted = std::make_shared<dialog::ScriptedDialog>(
      std::vector<std::optional<std::string>>{std::string("/home/u/sky.jpg"), std::nullopt, std::string("rel.png")});
  dialog::install_file_dialog(scripted);
  EXPECT_EQ(commands.ok_json("open_file_dialog"), "/home/u/sky.jpg");
  EXPECT_EQ(commands.ok_json("open_file_dialog"), Json());
  EXPECT_EQ(commands.error("open_file_dialog").rfind("Ungültiger Pfad: ", 0), 0u);
  // The installed dialog is shared by the process, so it is taken out again before it can answer
  // in another test.
  dialog::install_file_dialog(nullptr);
  ASSERT_FALSE(scripted->seen.empty());
  EXPECT_EQ(scripted->seen[0].title, "Select Visualization Image");
  EXPECT_EQ(scripted->seen[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp"}));
}

// What the room keeps is scrambled with the key of the settings it was built
// with (the default where they hold none), whatever the process environment says.
TEST_F(MediaCommands, ItemsAreScrambledWithTheKeyOfTheRoomsSettings) {
  // This key differs from the keys expected below, so reading it from the process would make the
  // decoded text fail to parse.
  env::ScopedOverride process{"HALVO_SECURE_STORAGE_KEY", "the process's key"};
  struct Case {
    std::vector<std::pair<const std::string, std::string>> settings;
    std::string key;
  };
  // The first case expects the room's own key, the other two the default.
  for (const Case& c : {Case{{{"HALVO_SECURE_STORAGE_KEY", "the room's key"}}, "the room's key"},
                        Case{{{"HALVO_SECURE_STORAGE_KEY", ""}}, std::string(kDefaultScrambleKey)},
                        Case{{}, std::string(kDefaultScrambleKey)}}) {
    halvo::test::FixedSettings settings;
    for (const auto& [name, value] : c.settings) settings.set(name, value);
    // A fresh harness for each case, because the commands are registered with the settings given
    // here. The cases share one file on disk, and each save replaces the item of the case before.
    halvo::test::CommandHarness room{[&](shell::Dispatcher& d) {
      register_routine_commands(d, halvo::test::outside().with_settings(settings).with_clock(clock));
    }};
    ASSERT_EQ(room.ok_json("save_exercise_video_url", {{"videoData", {{"videoUrl", "https://v.example/2"}}}}), Json())
        << c.key;
    // Read from disk, since a load through the command would succeed with any key, as long as
    // saving and loading used the same one.
    auto raw = files::read_file_bytes(dirs.roaming() / "LumenDay" / "secure_storage" / "exercise_video_url.enc");
    ASSERT_THAT(raw, IsOk());
    // Applying `scramble` again with the same key gives back the text. The `false` turns parse
    // exceptions off, so a wrong key shows as a value that is no object.
    auto stored = Json::parse(scramble(*raw, c.key), nullptr, false);
    EXPECT_TRUE(stored.is_object()) << c.key;
    EXPECT_NE(stored.dump().find("https://v.example/2"), std::string::npos) << c.key;
    EXPECT_EQ(room.ok("load_exercise_video_url"), R"({"video_url":"https://v.example/2"})") << c.key;
  }
}

}  // namespace
}  // namespace halvo::lumen_day::test
