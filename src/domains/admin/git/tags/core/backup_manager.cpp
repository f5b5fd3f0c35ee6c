#include "domains/admin/git/tags/core/backup_manager.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_runner.h"
#include "support/time/clock.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "domains/admin/git/shared/git_time.h"
#include "domains/admin/git/tags/models/operation_result.h"
#include "platform/files/atomic_file.h"
#include "platform/paths/paths.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "support/time/calendar.h"

namespace halvo::tags {

namespace fs = std::filesystem;

namespace {

std::unexpected<Error> backup_failed(std::string_view what, std::string_view cause) {
  return std::unexpected(tag_error::backup_failed(std::string(what) + std::string(cause)));
}

json::Value time_or_null(const std::optional<TagTime>& t) {
  return t ? json::Value(rfc3339_utc(git::UtcTime(*t), git::UtcSuffix::z)) : json::Value(nullptr);
}

}  // namespace

fs::path tag_backup_file_name(const TagManagerConfig& config) {
  if (config.backup_path) return fs::path(*config.backup_path);
  std::error_code ec;
  fs::path dir = config.repository_path ? fs::path(*config.repository_path) : fs::current_path(ec);
  if (ec) dir = ".";
  return dir / fmt::format("git-tags-backup-{}.json", time::unix_seconds(config.clock->now()));
}

std::string strip_url_credentials(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  auto authority_start = scheme + 3;
  auto authority_end = url.find_first_of("/?#", authority_start);
  std::string_view authority = url.substr(authority_start, authority_end == std::string_view::npos
                                                               ? std::string_view::npos
                                                               : authority_end - authority_start);
  auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, authority_start)) + std::string(url.substr(authority_start + at + 1));
}

std::string backup_repository_url(const TagManagerConfig& config) {
  std::error_code ec;
  fs::path dir = config.repository_path ? fs::path(*config.repository_path) : fs::current_path(ec);
  if (ec) return "unknown";
  auto url = git::ask_git(tag_git_config(config, dir.string()), git::origin_fetch_url_fact());
  if (!url) return "unknown";
  return strip_url_credentials(*url);
}

json::Value tag_backup_document(const TagManagerConfig& config, const std::vector<TagInfo>& tags,
                                const std::string& repository_url) {
  json::Value doc;
  auto& meta = doc["backup_metadata"];
  meta["backup_tool"] = kBackupTool;
  meta["config"] = {{"dry_run", config.dry_run}, {"remotes", config.remotes}};
  meta["created_at"] = rfc3339_utc(config.clock->now(), git::UtcSuffix::z);
  meta["repository_url"] = repository_url;
  meta["total_tags"] = tags.size();
  meta["version"] = "1.0";

  std::uint64_t annotated = 0, with_messages = 0;
  std::optional<TagTime> earliest, latest;
  json::Value list = json::Value::array();
  for (const auto& t : tags) {
    if (t.is_annotated) ++annotated;
    if (t.message) ++with_messages;
    if (t.created_at) {
      if (!earliest || *t.created_at < *earliest) earliest = t.created_at;
      if (!latest || *t.created_at > *latest) latest = t.created_at;
    }
    // Re-read into the key-sorted form.
    list.push_back(json::Value::parse(to_json(t).dump()));
  }
  auto& stats = doc["statistics"];
  stats["annotated_tags"] = annotated;
  stats["date_range"] = {{"earliest", time_or_null(earliest)}, {"latest", time_or_null(latest)}};
  stats["lightweight_tags"] = tags.size() - annotated;
  stats["tags_with_messages"] = with_messages;
  doc["tags"] = std::move(list);
  return doc;
}

TagResult<void> write_tag_backup_file(const fs::path& path, const json::Value& document) {
  std::string text;
  try {
    text = document.dump(2, ' ', false, json::Value::error_handler_t::strict);
  } catch (const std::exception& e) {
    return backup_failed("Failed to serialize backup data: ", e.what());
  }
  auto written = files::write_file_atomic_detailed(path, text, fs::perms(0644));
  if (!written) {
    using Step = files::WriteFailure::Step;
    auto step = written.error().step;
    bool creating = step == Step::open || step == Step::rename;
    return backup_failed(creating ? "Failed to create backup file: " : "Failed to write backup file: ",
                         written.error().cause.text());
  }
  return {};
}

TagResult<std::string> tag_backup_checksum(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return backup_failed("Failed to read backup file for checksum: ", std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return backup_failed("Failed to read backup file for checksum: ", std::strerror(errno));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1)
    return backup_failed("Failed to read backup file for checksum: ", "digest failed");
  std::string hex;
  for (unsigned i = 0; i < len; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

Result<fs::path> resolve_backup_path(const TagManagerConfig& config, const fs::path& raw) {
  std::error_code ec;
  fs::path dir = config.repository_path ? fs::path(*config.repository_path) : fs::current_path(ec);
  if (ec) return fail(ec.message());
  // The working tree and the repository's own folder as git sees them (a
  // bare repository has no working tree).
  std::vector<fs::path> roots;
  std::optional<fs::path> git_dir;
  if (auto asked = git::ask_git(tag_git_config(config, dir.string()), git::repository_folders_fact())) {
    const auto& folders = *asked;
    if (!folders.git_dir.empty()) {
      git_dir = fs::weakly_canonical(fs::path(folders.git_dir), ec);
      if (ec) git_dir = fs::path(folders.git_dir);
    }
    if (!folders.top_level.empty()) roots.emplace_back(folders.top_level);
  }
  if (auto more = paths::export_roots()) roots.insert(roots.end(), more->begin(), more->end());
  auto resolved = paths::resolve_confined(raw.string(), roots);
  if (!resolved) return resolved;
  bool in_git = git_dir && paths::is_within(*resolved, *git_dir);
  for (const auto& part : *resolved) in_git |= part == ".git";
  if (in_git)
    return fail(fmt::format("Refusing to write into the repository's .git folder: {}", text::quoted_start(raw.string())));
  return resolved;
}

TagResult<BackupInfo> BackupManager::create_backup(const std::vector<TagInfo>& tags) const {
  auto raw = tag_backup_file_name(config_);
  // A path from the front end: made absolute against the working directory,
  // links of its existing part resolved, no ".." climbing back out, and kept
  // to the working tree (outside .git), Documents or the app data folder.
  auto resolved = resolve_backup_path(config_, raw);
  if (!resolved) return backup_failed("Failed to create backup file: ", resolved.error().text());
  fs::path path = *resolved;
  if (auto parent = path.parent_path(); !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return backup_failed("Failed to create backup directory: ", ec.message());
  }
  auto url = backup_repository_url(config_);
  auto document = tag_backup_document(config_, tags, url);
  HALVO_TRY(write_tag_backup_file(path, document));
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return backup_failed("Failed to read backup file metadata: ", ec.message());
  HALVO_ASSIGN_OR_RETURN(auto checksum, tag_backup_checksum(path));
  return BackupInfo{raw.string(), tags.size(), size, checksum};
}

}  // namespace halvo::tags
