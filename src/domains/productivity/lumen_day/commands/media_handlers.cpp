/*
 * Turns the media commands into calls on the secure storage, the storage bucket and the local
 * disk. The image and the video record share the save_item, load_item and delete_item helpers and
 * differ only in record type and key. Paths from the front end pass through local_file, which
 * confines, stats and names them before validate_file or upload_visualization looks at type and
 * size. Failures travel back as the Result's error; a stored item that is absent and a cancelled
 * picker are successes with an empty answer.
 */
#include "domains/productivity/lumen_day/commands/media_handlers.h"

#include <sys/stat.h>

#include <cerrno>

#include "domains/productivity/lumen_day/backend/secure_storage.h"
#include "domains/productivity/lumen_day/backend/visualization_storage.h"
#include "platform/dialog/dialog.h"
#include "platform/files/read_file.h"
#include "platform/outside/outside.h"
#include "platform/paths/paths.h"
#include "platform/shell/answer.h"
#include "shared/db/mime.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::lumen_day {
namespace {

namespace fs = std::filesystem;

// Records are found again by these exact keys, so a changed key leaves data saved under the old
// one out of reach.
constexpr std::string_view kImageKey = "visualization_image";
constexpr std::string_view kVideoKey = "exercise_video_url";

// ---- items kept in the secure storage ----------------------------------------

// The secure storage scrambles with the room's settings.
template <class Record>
Result<std::string> save_item(const Outside& outside, const Record& record, std::string_view key) {
  // The client is built anew in each helper from the settings as they are at that call.
  HALVO_ASSIGN_OR_RETURN(auto storage, build_secure_storage_client(outside.setting()));
  HALVO_TRY(storage.store(key, json::to_text(record)));
  return shell::answer();
}

// Separates three outcomes: no entry gives an empty optional, a readable entry gives the record,
// and a storage failure or text that does not parse as Record gives an error.
template <class Record>
Result<std::optional<Record>> load_item(const Outside& outside, std::string_view key) {
  HALVO_ASSIGN_OR_RETURN(auto storage, build_secure_storage_client(outside.setting()));
  HALVO_ASSIGN_OR_RETURN(auto text, storage.load(key));
  if (!text) return std::optional<Record>{};
  HALVO_ASSIGN_OR_RETURN(auto record, json::from_text<Record>(*text));
  return std::optional<Record>(std::move(record));
}

Result<std::string> delete_item(const Outside& outside, std::string_view key) {
  HALVO_ASSIGN_OR_RETURN(auto storage, build_secure_storage_client(outside.setting()));
  HALVO_TRY(storage.remove(key));
  return shell::answer();
}

}  // namespace

Result<std::string> save_visualization_image(const Outside& outside, shell::App&, VisualizationData data) {
  return save_item(outside, data, kImageKey);
}

Result<std::string> load_visualization_image(const Outside& outside, shell::App&) {
  HALVO_ASSIGN_OR_RETURN(auto item, load_item<VisualizationData>(outside, kImageKey));
  return item ? shell::answer(*item) : shell::answer();
}

Result<std::string> delete_visualization_image(const Outside& outside, shell::App&) {
  return delete_item(outside, kImageKey);
}

Result<std::string> save_exercise_video_url(const Outside& outside, shell::App&, ExerciseVideoData data) {
  return save_item(outside, data, kVideoKey);
}

Result<std::string> load_exercise_video_url(const Outside& outside, shell::App&) {
  HALVO_ASSIGN_OR_RETURN(auto item, load_item<ExerciseVideoData>(outside, kVideoKey));
  // Only the address goes back to the front end, not the whole stored record.
  return item ? shell::answer(ExerciseVideoResponse{item->video_url}) : shell::answer();
}

Result<std::string> delete_exercise_video_url(const Outside& outside, shell::App&) {
  return delete_item(outside, kVideoKey);
}

// ---- files named by the front end ---------------------------------------------

namespace {

// The user's folders that paths from the front end may name.
std::vector<fs::path> readable_roots() {
  std::vector<fs::path> roots;
  // A folder the platform cannot name is left out, so the list may hold fewer than three roots.
  for (auto dir : {paths::home_dir(), paths::documents_dir(), paths::roaming_data_dir()})
    if (dir) roots.push_back(*dir);
  return roots;
}

struct LocalFile {
  fs::path path;      // resolved
  std::string name;   // the last component as given
  std::uint64_t size = 0;
  bool regular = false;  // a regular file (a folder, a FIFO or a device is no image)
};

// Confinement, then "File does not exist" and "Invalid file name".
Result<LocalFile> local_file(std::string_view input) {
  const auto roots = readable_roots();
  // Confinement comes before stat, so a path outside the roots is refused without revealing
  // whether it exists.
  HALVO_ASSIGN_OR_RETURN(auto resolved, paths::resolve_confined(input, roots));
  struct stat st {};
  if (::stat(resolved.c_str(), &st) != 0) return fail("File does not exist");
  // The name comes from the input, not from the resolved path. If pics/cat.png links to
  // store/0001, the name stays cat.png, and the MIME type is later derived from its extension. An
  // input ending in a slash has an empty last component and is refused.
  const auto name = fs::path(std::string(input)).filename().string();
  if (name.empty() || name == "." || name == ".." || !text::is_valid_utf8(name)) return fail("Invalid file name");
  // stat follows links, so size and kind describe the target.
  return LocalFile{resolved, name, static_cast<std::uint64_t>(st.st_size), S_ISREG(st.st_mode)};
}

}  // namespace

// An unsuitable file is still a successful answer with is_valid false; errors are left for paths
// that local_file refuses.
Result<std::string> validate_file(std::string input) {
  HALVO_ASSIGN_OR_RETURN(auto file, local_file(input));
  // These defaults stand when the extension is unknown: a generic type, not valid.
  FileValidationResult result{file.name, file.size, "application/octet-stream", false};
  if (auto mime = db::mime_type_for_extension(file.name)) {
    result.mime_type = *mime;
    // A file of exactly kMaxImageBytes passes, one byte more does not. The kind check matters
    // because a folder may also be called cat.png.
    result.is_valid = file.regular && file.size <= kMaxImageBytes && is_accepted_image_type(*mime);
  }
  return shell::answer(result);
}

// Checks run from cheap to costly: path, extension, size from the metadata, then the bytes
// themselves, and the network comes last.
Result<std::string> upload_visualization(shell::Managed<SupabaseClient> client, UploadVisualizationRequest request) {
  HALVO_ASSIGN_OR_RETURN(auto file, local_file(request.file_path));
  auto mime = db::mime_type_for_extension(file.name);
  if (!mime) return fail("Unsupported file type");
  // The size from the metadata first, so that no large file is read.
  HALVO_TRY(check_image_upload(file.size, *mime));
  // Only a regular file is read, and not beyond the limit should it grow meanwhile.
  auto content = files::read_file_bytes(file.path, kMaxImageBytes);
  // The file passed the first size check but exceeded the limit when read. One byte over the limit
  // is passed in to obtain the same error text as an ordinary oversize file, which relies on
  // check_image_upload refusing that size.
  if (!content && content.error().is(ErrorKind::TooLarge)) return fail(check_image_upload(kMaxImageBytes + 1, *mime).error());
  if (!content) return fail(content.error().context("Failed to read file: "));
  // The file may have changed since stat, so the count of bytes really read is checked again
  // before sending.
  HALVO_TRY(check_image_upload(content->size(), *mime));
  if (auto sent = upload_visualization_file(*client, file.name, std::move(*content), *mime); !sent)
    return fail(sent.error());
  // The address is built from the file name alone, so a/cat.png and b/cat.png lead to the same
  // one.
  return shell::answer(visualization_public_url(*client, file.name));
}

Result<std::string> delete_visualization(shell::Managed<SupabaseClient> client, std::string name) {
  HALVO_TRY(delete_visualization_object(*client, name));
  return shell::answer();
}

// ---- tools ----------------------------------------------------------------------

Result<std::string> open_file_dialog(shell::App&) {
  // The extension filter only guides the picker; the type is checked when the chosen path reaches
  // validate_file or upload_visualization.
  HALVO_ASSIGN_OR_RETURN(auto chosen, dialog::file_dialog()->open_file(
      {"Select Visualization Image", "Images", {"png", "jpg", "jpeg", "gif", "webp"}}));
  // A cancelled dialog is no error.
  if (!chosen) return shell::answer();
  if (!fs::path(*chosen).is_absolute()) return fail("Ungültiger Pfad: not an absolute file-system path");
  return shell::answer(text::from_utf8_lossy(*chosen));
}

Result<std::string> get_app_data_dir() {
  auto dir = paths::roaming_data_dir();
  if (!dir) return fail("Failed to get app data directory");
  // The answer must be text, so bytes that are not valid UTF-8 are replaced.
  return shell::answer(text::from_utf8_lossy(dir->string()));
}

Result<std::string> get_available_timer_sounds() { return shell::answer(timer_sounds()); }

Result<std::string> play_timer_sound(std::string /*name*/) {
  return shell::answer();
}

}  // namespace halvo::lumen_day
