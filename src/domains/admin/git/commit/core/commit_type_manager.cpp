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

using text::quoted_start;

std::unexpected<Error> invalid_key(std::string_view key) {
  return fail(ErrorKind::InvalidArgument,
              "Invalid key format: " + quoted_start(key) + ". Must be kebab-case (e.g., 'my-commit-type')");
}
std::unexpected<Error> key_exists(std::string_view key) {
  return fail(ErrorKind::AlreadyExists, "Key already exists: " + quoted_start(key));
}
std::unexpected<Error> not_found(std::string_view key) {
  return fail(ErrorKind::NotFound, "Commit type not found: " + quoted_start(key));
}
std::unexpected<Error> cannot_delete_default(std::string_view key) {
  return fail(ErrorKind::FailedPrecondition, "Cannot delete default commit type: " + quoted_start(key));
}
std::unexpected<Error> io_error(std::string_view cause) {
  return fail(ErrorKind::Io, "IO error: " + quoted_start(cause));
}
std::unexpected<Error> parse_error(std::string_view cause) {
  return fail(ErrorKind::InvalidData, "Parse error: " + quoted_start(cause));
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
    if (!across_processes_) return io_error(across_processes_.error().text());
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
  if (!at) return not_found(key);
  return change(catalogue, *at);
}

}  // namespace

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
  if (!bytes) return io_error(bytes.error().text());
  if (!text::is_valid_utf8(*bytes)) return io_error("stream did not contain valid UTF-8");
  auto types = json::from_text<std::vector<CommitType>>(*bytes);
  if (!types) return parse_error(types.error().text());
  return std::move(*types);
}

CommitTypeResult<void> save_custom_commit_types(const std::vector<CommitType>& types, const fs::path& file) {
  files::remove_stale_temporaries(file);
  auto written = files::write_file_atomic(file, json::to_pretty_text(types));
  if (!written) return io_error(written.error().text());
  return {};
}

CommitTypeResult<std::vector<CommitType>> load_all_commit_types(const fs::path& file) {
  auto stored = load_custom_commit_types(file);
  return Catalogue(stored ? std::move(*stored) : std::vector<CommitType>{}).listing;
}

CommitTypeResult<CommitType> add_commit_type(std::string key, std::string name, std::string emoji,
                                             std::string description, CommitCategory category, const fs::path& file) {
  if (!is_kebab_case_key(key)) return invalid_key(key);
  EditLock lock(file);
  if (auto held = lock.held(); !held) return std::unexpected(std::move(held.error()));
  HALVO_ASSIGN_OR_RETURN(auto catalogue, read_for_change(file));
  if (catalogue.find(key)) return key_exists(key);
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
    if (!c.listing[at].is_custom) return cannot_delete_default(key);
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
  if (fs::is_directory(status)) return io_error(files::os_error_text(EISDIR));
  if (!fs::remove(file, ec) && ec) return io_error(ec.message());
  return {};
}

}  // namespace halvo::commit
