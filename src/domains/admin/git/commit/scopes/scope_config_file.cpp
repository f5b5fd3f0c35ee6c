/*
 * Maps a folder to its scope rule set and back. Loading picks a file by name and hands its checked
 * text to the parser for that format; saving turns the rule set into YAML, parses it again and
 * compares before the file is replaced. Both directions rely on the same YAML parser, so a writer
 * and parser that drift apart show up here as a refused save.
 */
#include "domains/admin/git/commit/scopes/scope_config_file.h"

#include <system_error>

#include "domains/admin/git/commit/scopes/scope_config_yaml.h"
#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/files/stale_temporaries.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::commit {
namespace {

namespace fs = std::filesystem;

// status follows links, so a link whose target is missing counts as absent and the search moves
// on.
bool present(const fs::path& p) {
  std::error_code ec;
  auto st = fs::status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

Result<std::string> read_text(const fs::path& p) {
  std::error_code ec;
  // A directory of that name is refused with a plain message before it is read as a file.
  if (fs::is_directory(p, ec)) return fail(p.string() + ": Is a directory");
  auto bytes = files::read_file_bytes(p);
  if (!bytes) return fail(bytes.error().context(p.string() + ": "));
  // Both parsers receive only valid UTF-8; other bytes end the load with an error.
  if (!text::is_valid_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
  return std::move(*bytes);
}

}  // namespace

Result<ScopeConfig> load_commit_scope_config(const fs::path& folder) {
  fs::path yml = folder / kScopeConfigYaml, json_file = folder / kScopeConfigJson;
  files::remove_stale_temporaries(yml);  // saves that a killed process left half done
  if (present(yml)) {
    HALVO_ASSIGN_OR_RETURN(auto t, read_text(yml));
    return parse_scope_config_yaml(t);
  }
  if (present(json_file)) {
    HALVO_ASSIGN_OR_RETURN(auto t, read_text(json_file));
    return json::from_text<ScopeConfig>(t);
  }
  return default_commit_scope_config();
}

Status save_commit_scope_config(const ScopeConfig& config, const fs::path& folder) {
  fs::path target = folder.empty() ? fs::path(kScopeConfigYaml) : folder / kScopeConfigYaml;
  // Ties a relative target to the working folder as it is now, so the sweep and the write below
  // use the same absolute path.
  if (target.is_relative()) {
    std::error_code ec;
    auto cwd = fs::current_path(ec);
    if (ec) return fail(ec.message());
    target = cwd / target;
  }
  files::remove_stale_temporaries(target);
  // A text that would not load as the same rule set never replaces the file.
  std::string text = write_scope_config_yaml(config);
  auto back = parse_scope_config_yaml(text);
  if (!back) return fail(back.error().context("the scope config would not read back from YAML: "));
  // Parsing alone is not enough: a text may parse and still hold another value, so the contents
  // are compared too.
  if (!same_scope_config(*back, config)) return fail("the scope config would not read back unchanged from YAML");
  return files::write_file_atomic(target, text);
}

}  // namespace halvo::commit
