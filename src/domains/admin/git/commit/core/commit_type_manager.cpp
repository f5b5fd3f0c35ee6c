#include "domains/admin/git/commit/core/commit_type_manager.h"

#include <cerrno>
#include <system_error>

#include "platform/files/atomic_file.h"
#include "platform/files/cycle_lock.h"
#include "platform/files/read_file.h"
#include "platform/files/stale_temporaries.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::commit {
namespace fs = std::filesystem;
namespace {

using Kind = CommitTypeError::Kind;

std::unexpected<CommitTypeError> error(Kind kind, std::string text) {
  return std::unexpected(CommitTypeError{kind, std::move(text)});
}

// Editing operations read, change and write the file whole; one at a time,
// in this process (the mutex) and across processes (the file's cycle lock).
// The mutex guards the file, no state in memory.
sync::Mutex& edit_mutex() {
  static sync::Mutex m;
  return m;
}

// Held for one edit, from its construction to its end; held() says whether
// the file's lock was had.
class EditLock {
 public:
  explicit EditLock(const fs::path& file)
      : in_process_(edit_mutex()), across_processes_(files::CycleLock::acquire(file)) {}

  CommitTypeResult<void> held() const {
    if (!across_processes_) return error(Kind::IoError, across_processes_.error().text());
    return {};
  }

 private:
  sync::Lock in_process_;
  Result<files::CycleLock> across_processes_;
};

// The listing and where each of its entries comes from.
struct Catalogue {
  std::vector<CommitType> stored;     // the file's records, as stored
  std::vector<CommitType> listing;    // built-in types, then the stored ones, active only
  std::vector<std::ptrdiff_t> origin;  // per listing entry: -1 built-in, else its index in `stored`

  explicit Catalogue(std::vector<CommitType> records) : stored(std::move(records)) {
    for (auto& t : default_commit_types()) {
      listing.push_back(std::move(t));
      origin.push_back(-1);
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (!stored[i].is_active) continue;
      listing.push_back(stored[i]);
      origin.push_back(static_cast<std::ptrdiff_t>(i));
    }
  }

  // The first listed type with this key (built-in types come first).
  std::optional<std::size_t> find(std::string_view key) const {
    for (std::size_t i = 0; i < listing.size(); ++i)
      if (listing[i].key == key) return i;
    return std::nullopt;
  }

  void remove(std::size_t i) {
    listing.erase(listing.begin() + static_cast<std::ptrdiff_t>(i));
    origin.erase(origin.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // What the file holds after a change: the listed custom types together with
  // the stored records that are switched off. Stored records keep their places
  // in the file; a built-in entry turned custom goes first.
  std::vector<CommitType> to_store() const {
    std::vector<CommitType> out;
    for (std::size_t i = 0; i < listing.size(); ++i)
      if (origin[i] == -1 && listing[i].is_custom) out.push_back(listing[i]);
    for (std::size_t j = 0; j < stored.size(); ++j) {
      if (!stored[j].is_active) {
        out.push_back(stored[j]);
        continue;
      }
      for (std::size_t i = 0; i < listing.size(); ++i)
        if (origin[i] == static_cast<std::ptrdiff_t>(j) && listing[i].is_custom) out.push_back(listing[i]);
    }
    return out;
  }
};

// The catalogue for a change: a file that cannot be read stops it.
CommitTypeResult<Catalogue> read_for_change(const fs::path& file) {
  HALVO_ASSIGN_OR_RETURN(auto stored, load_custom_commit_types(file));
  return Catalogue(std::move(stored));
}

// Under the edit lock: the change applied to the first listed type with `key`
// (NotFound when none is listed).
template <class Change>
auto change_listed(const fs::path& file, std::string_view key, Change change)
    -> decltype(change(std::declval<Catalogue&>(), std::size_t{})) {
  EditLock lock(file);
  if (auto held = lock.held(); !held) return std::unexpected(std::move(held.error()));
  HALVO_ASSIGN_OR_RETURN(auto catalogue, read_for_change(file));
  auto at = catalogue.find(key);
  if (!at) return error(Kind::NotFound, std::string(key));
  return change(catalogue, *at);
}

}  // namespace

std::string commit_type_error_text(const CommitTypeError& e) {
  switch (e.kind) {
    case Kind::InvalidKeyFormat:
      return "Invalid key format: " + text::quoted_start(e.text) + ". Must be kebab-case (e.g., 'my-commit-type')";
    case Kind::KeyAlreadyExists: return "Key already exists: " + text::quoted_start(e.text);
    case Kind::NotFound: return "Commit type not found: " + text::quoted_start(e.text);
    case Kind::CannotDeleteDefault: return "Cannot delete default commit type: " + text::quoted_start(e.text);
    case Kind::IoError: return "IO error: " + text::quoted_start(e.text);
    case Kind::ParseError: return "Parse error: " + text::quoted_start(e.text);
    case Kind::SerializeError: return "Serialize error: " + text::quoted_start(e.text);
  }
  return e.text;
}

bool is_kebab_case_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  if (key.front() == '-' || key.back() == '-') return false;
  return key.find("--") == std::string_view::npos;
}

CommitTypeResult<std::vector<CommitType>> load_custom_commit_types(const fs::path& file) {
  files::remove_stale_temporaries(file);  // saves that a killed process left half done
  std::error_code ec;
  auto status = fs::status(file, ec);
  if (ec || !fs::exists(status)) return std::vector<CommitType>{};
  auto bytes = files::read_file_bytes(file);
  if (!bytes) return error(Kind::IoError, bytes.error().text());
  if (!text::is_valid_utf8(*bytes)) return error(Kind::IoError, "stream did not contain valid UTF-8");
  auto types = json::from_text<std::vector<CommitType>>(*bytes);
  if (!types) return error(Kind::ParseError, std::move(types.error()).text());
  return std::move(*types);
}

CommitTypeResult<void> save_custom_commit_types(const std::vector<CommitType>& types, const fs::path& file) {
  files::remove_stale_temporaries(file);
  auto written = files::write_file_atomic(file, json::to_pretty_text(types));
  if (!written) return error(Kind::IoError, std::move(written.error()).text());
  return {};
}

CommitTypeResult<std::vector<CommitType>> load_all_commit_types(const fs::path& file) {
  auto stored = load_custom_commit_types(file);
  return Catalogue(stored ? std::move(*stored) : std::vector<CommitType>{}).listing;
}

CommitTypeResult<CommitType> add_commit_type(std::string key, std::string name, std::string emoji,
                                             std::string description, CommitCategory category, const fs::path& file) {
  if (!is_kebab_case_key(key)) return error(Kind::InvalidKeyFormat, std::move(key));
  EditLock lock(file);
  if (auto held = lock.held(); !held) return std::unexpected(std::move(held.error()));
  HALVO_ASSIGN_OR_RETURN(auto catalogue, read_for_change(file));
  if (catalogue.find(key)) return error(Kind::KeyAlreadyExists, std::move(key));
  CommitType added{std::move(key), std::move(name), std::move(emoji), std::move(description), category, true, true};
  auto records = std::move(catalogue.stored);
  records.push_back(added);
  HALVO_TRY(save_custom_commit_types(records, file));
  return added;
}

CommitTypeResult<CommitType> update_commit_type_entry(CommitType updated, const fs::path& file) {
  return change_listed(file, updated.key, [&](Catalogue& c, std::size_t at) -> CommitTypeResult<CommitType> {
    c.listing[at] = updated;
    if (auto saved = save_custom_commit_types(c.to_store(), file); !saved)
      return std::unexpected(std::move(saved.error()));
    return updated;
  });
}

CommitTypeResult<void> delete_custom_commit_type(std::string_view key, const fs::path& file) {
  return change_listed(file, key, [&](Catalogue& c, std::size_t at) -> CommitTypeResult<void> {
    if (!c.listing[at].is_custom) return error(Kind::CannotDeleteDefault, std::string(key));
    c.remove(at);
    return save_custom_commit_types(c.to_store(), file);
  });
}

CommitTypeResult<CommitType> toggle_commit_type_active(std::string_view key, const fs::path& file) {
  return change_listed(file, key, [&](Catalogue& c, std::size_t at) -> CommitTypeResult<CommitType> {
    auto& type = c.listing[at];
    type.is_active = !type.is_active;
    CommitType changed = type;
    if (auto saved = save_custom_commit_types(c.to_store(), file); !saved)
      return std::unexpected(std::move(saved.error()));
    return changed;
  });
}

CommitTypeResult<void> reset_commit_types(const fs::path& file) {
  EditLock lock(file);
  if (auto held = lock.held(); !held) return std::unexpected(std::move(held.error()));
  std::error_code ec;
  auto status = fs::status(file, ec);
  if (ec || !fs::exists(status)) return {};
  if (fs::is_directory(status)) return error(Kind::IoError, files::os_error_text(EISDIR));
  if (!fs::remove(file, ec) && ec) return error(Kind::IoError, ec.message());
  return {};
}

}  // namespace halvo::commit
