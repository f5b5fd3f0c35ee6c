#include "platform/store/store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "platform/files/atomic_file.h"
#include "platform/files/cycle_lock.h"
#include "platform/files/read_file.h"
#include "platform/files/stale_temporaries.h"
#include "platform/paths/paths.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/text/quoted_start.h"

namespace halvo::store {
namespace fs = std::filesystem;
namespace {

std::string io_error(int err, const fs::path& path) { return fmt::format("Io({}: {})", std::strerror(err), path.string()); }

// The nlohmann message without its "[json.exception.x.y] " tag.
std::string json_message(const json::Value::exception& e) {
  std::string_view m = e.what();
  if (m.starts_with("[json.exception.")) {
    auto close = m.find("] ");
    if (close != std::string_view::npos) m.remove_prefix(close + 2);
  }
  return std::string(m);
}

// A missing file reads as an empty object; anything else that is not a JSON
// object is an error.
Result<json::Value> read_file(const fs::path& path) {
  auto bytes = files::read_file_bytes(path);
  if (!bytes) {
    if (bytes.error().is(ErrorKind::NotFound)) return json::Value::object();
    return fail(bytes.error().kind(), fmt::format("Io({}: {})", bytes.error().text(), path.string()));
  }
  const std::string& text = *bytes;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return json::Value::object();
  json::Value value;
  try {
    value = json::Value::parse(text);
  } catch (const json::Value::exception& e) {
    return fail(fmt::format("Json({}: {})", json_message(e), path.string()));
  }
  if (!value.is_object()) return fail(fmt::format("Json(store file does not hold a JSON object: {})", path.string()));
  return value;
}

Status write_atomically(const fs::path& path, std::string_view data) {
  if (auto ok = paths::ensure_private_dir(path.parent_path()); !ok) return fail(ok.error().context("Io(", ")"));
  auto written = files::write_file_atomic_detailed(path, data, fs::perms::owner_read | fs::perms::owner_write);
  // Which step failed on the store file, not the temporary file's name.
  if (!written) return fail(written.error().kind(), fmt::format("Io({})", written.error().text()));
  return {};
}

struct Registry {
  sync::Mutex mutex;
  std::map<fs::path, std::shared_ptr<Store>> stores HALVO_GUARDED_BY(mutex);
};

Registry& registry() {
  static Registry* r = new Registry();  // stores outlive every thread that may still save
  return *r;
}

// One key per file, however it was named.
fs::path registry_key(const fs::path& file) {
  std::error_code ec;
  fs::path abs = fs::absolute(file, ec);
  if (ec) abs = file;
  fs::path canon = fs::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : canon;
}

}  // namespace

Store::Store(Private, fs::path path, json::Value entries) : path_(std::move(path)), entries_(std::move(entries)) {}

Result<std::shared_ptr<Store>> Store::open(std::string_view file_name) {
  fs::path name(file_name);
  bool bad = file_name.empty() || name.is_absolute() || file_name.find('\0') != std::string_view::npos;
  for (const auto& part : name)
    if (part == "..") bad = true;
  if (bad) return fail(fmt::format("Path(store file name must be a relative name without \"..\": {})",
                                  text::quoted_start(file_name)));
  auto dir = paths::app_data_dir();
  if (!dir) return fail(dir.error().context("Path(", ")"));
  return open_at(*dir / name);
}

Result<std::shared_ptr<Store>> Store::open_at(const fs::path& file) {
  fs::path key = registry_key(file);
  auto& reg = registry();
  sync::Lock lock(reg.mutex);
  if (auto it = reg.stores.find(key); it != reg.stores.end()) return it->second;
  HALVO_ASSIGN_OR_RETURN(auto entries, read_file(key));
  // Saves interrupted earlier (a crash, a kill) left their temporary files.
  files::remove_stale_temporaries(key);
  auto store = std::make_shared<Store>(Private{}, key, std::move(entries));
  reg.stores.emplace(key, store);
  return store;
}

std::optional<json::Value> Store::get(std::string_view key) const {
  sync::Lock lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return *it;
}

bool Store::has(std::string_view key) const {
  sync::Lock lock(mutex_);
  return entries_.contains(key);
}

void Store::set(std::string key, json::Value value) {
  sync::Lock lock(mutex_);
  changed_.insert_or_assign(key, value);
  entries_[std::move(key)] = std::move(value);
}

bool Store::remove(std::string_view key) {
  sync::Lock lock(mutex_);
  changed_.insert_or_assign(std::string(key), std::nullopt);
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void Store::clear() {
  sync::Lock lock(mutex_);
  entries_ = json::Value::object();
  changed_.clear();
  cleared_ = true;
  ++clears_;
}

void Store::note_changes(const json::Value& before) {
  if (!entries_.is_object()) entries_ = json::Value::object();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    auto old = before.find(it.key());
    if (old == before.end() || *old != it.value()) changed_.insert_or_assign(it.key(), it.value());
  }
  for (auto it = before.begin(); it != before.end(); ++it)
    if (!entries_.contains(it.key())) changed_.insert_or_assign(it.key(), std::nullopt);
}

std::vector<std::string> Store::keys() const {
  sync::Lock lock(mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (auto it = entries_.begin(); it != entries_.end(); ++it) out.push_back(it.key());
  return out;
}

json::Value Store::entries() const {
  sync::Lock lock(mutex_);
  return entries_;
}

namespace {

// Saves are ordered: the file always ends up with the state of the last save.
sync::Mutex& save_order() {
  static sync::Mutex* order = new sync::Mutex();  // per process is enough within it; the cycle lock orders processes
  return *order;
}

void apply(json::Value& entries, const std::string& key, const std::optional<json::Value>& value) {
  if (value)
    entries[key] = *value;
  else
    entries.erase(key);
}

}  // namespace

Status Store::save() {
  return save_planned([](const json::Value&) { return std::optional<KeyChanges>(KeyChanges{}); });
}

Status Store::save_changes(KeyChanges changes) {
  return save_planned([&](const json::Value&) { return std::optional<KeyChanges>(std::move(changes)); });
}

Status Store::set_and_save(std::string key, json::Value value) {
  KeyChanges changes;
  changes.emplace_back(std::move(key), std::move(value));
  return save_changes(std::move(changes));
}

Status Store::remove_and_save(std::string key) {
  KeyChanges changes;
  changes.emplace_back(std::move(key), std::nullopt);
  return save_changes(std::move(changes));
}

Status Store::change_and_save(const std::function<bool(json::Value& entries)>& change) {
  return save_planned([&](const json::Value& entries) -> std::optional<KeyChanges> {
    json::Value after = entries;
    if (!change(after)) return std::nullopt;
    if (!after.is_object()) after = json::Value::object();
    KeyChanges changes;
    for (auto it = after.begin(); it != after.end(); ++it) {
      auto old = entries.find(it.key());
      if (old == entries.end() || *old != it.value()) changes.emplace_back(it.key(), it.value());
    }
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (!after.contains(it.key())) changes.emplace_back(it.key(), std::nullopt);
    return changes;
  });
}

Result<Store::Pending> Store::prepare_save(const KeyChanges& planned) {
  // A file that is there but cannot be read or parsed now (damaged, replaced
  // by a folder) is kept as it is: writing the memory over it would lose what
  // it holds without a word.
  HALVO_ASSIGN_OR_RETURN(auto on_disk, read_file(path_));
  Pending pending;
  sync::Lock lock(mutex_);
  pending.merged = cleared_ ? json::Value::object() : std::move(on_disk);
  for (const auto& [key, value] : changed_) apply(pending.merged, key, value);
  for (const auto& [key, value] : planned) apply(pending.merged, key, value);
  pending.text = pending.merged.dump(2, ' ', false, json::Value::error_handler_t::replace);
  pending.text += '\n';
  pending.written = changed_;
  pending.cleared = cleared_;
  pending.clears = clears_;
  return pending;
}

void Store::commit_save(Pending pending) {
  sync::Lock lock(mutex_);
  if (clears_ == pending.clears) {
    // The memory now holds what the file holds, with what was set or removed while it was
    // written laid over it; those changes stay for the next save.
    for (const auto& [key, value] : changed_) {
      auto was = pending.written.find(key);
      if (was == pending.written.end() || was->second != value) apply(pending.merged, key, value);
    }
    entries_ = std::move(pending.merged);
    if (pending.cleared) cleared_ = false;
  }
  // A clear() while the file was written is newer than this save: the memory keeps it, and the
  // next save empties the file.
  for (const auto& [key, value] : pending.written)
    if (auto it = changed_.find(key); it != changed_.end() && it->second == value) changed_.erase(it);
}

Status Store::save_planned(const Plan& plan) {
  sync::Lock order(save_order());
  KeyChanges planned;
  {
    sync::Lock lock(mutex_);
    auto changes = plan(entries_);
    if (!changes) return {};  // nothing to write
    planned = std::move(*changes);
  }
  if (auto ok = paths::ensure_private_dir(path_.parent_path()); !ok) return fail(ok.error().context("Io(", ")"));
  auto cycle = files::CycleLock::acquire(path_);
  if (!cycle) return fail(cycle.error().context("Io(", ")"));
  HALVO_ASSIGN_OR_RETURN(auto pending, prepare_save(planned));
  // Until the file holds the new state the memory is as it was: a save that fails changes nothing.
  if (auto ok = write_atomically(path_, pending.text); !ok) return ok;
  commit_save(std::move(pending));
  return {};
}

std::expected<void, SaveFailure> save_together(std::vector<StoreChanges> parts) {
  // One part per store, in the order of their first part; the others' changes laid after it.
  std::vector<std::size_t> place;  // of each part kept, its first index in `parts`
  std::vector<StoreChanges> saves;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].changes.empty()) continue;  // nothing to write
    auto same = std::find_if(saves.begin(), saves.end(), [&](const StoreChanges& s) { return s.store == parts[i].store; });
    if (same == saves.end()) {
      place.push_back(i);
      saves.push_back(std::move(parts[i]));
    } else {
      for (auto& change : parts[i].changes) same->changes.push_back(std::move(change));
    }
  }
  if (saves.empty()) return {};
  auto failed = [&](std::size_t part, Error error) {
    return std::unexpected(SaveFailure{place[part], std::move(error)});
  };

  sync::Lock order(save_order());
  for (std::size_t i = 0; i < saves.size(); ++i)
    if (auto ok = paths::ensure_private_dir(saves[i].store->path_.parent_path()); !ok)
      return failed(i, ok.error().context("Io(", ")"));
  // The cycle locks in the order of their files, so two such saves never wait on each other.
  std::vector<std::size_t> by_path(saves.size());
  for (std::size_t i = 0; i < by_path.size(); ++i) by_path[i] = i;
  std::sort(by_path.begin(), by_path.end(),
            [&](std::size_t a, std::size_t b) { return saves[a].store->path_ < saves[b].store->path_; });
  std::vector<files::CycleLock> cycles;
  for (std::size_t i : by_path) {
    auto cycle = files::CycleLock::acquire(saves[i].store->path_);
    if (!cycle) return failed(i, cycle.error().context("Io(", ")"));
    cycles.push_back(std::move(*cycle));
  }
  std::vector<Store::Pending> pending;
  for (std::size_t i = 0; i < saves.size(); ++i) {
    auto prepared = saves[i].store->prepare_save(saves[i].changes);
    if (!prepared) return failed(i, std::move(prepared).error());
    pending.push_back(std::move(*prepared));
  }
  std::vector<files::FileWrite> writes;
  for (std::size_t i = 0; i < saves.size(); ++i)
    writes.push_back({saves[i].store->path_, pending[i].text, fs::perms::owner_read | fs::perms::owner_write});
  // Until every file holds its new state every memory is as it was.
  if (auto written = files::write_files_atomic(writes); !written) {
    const files::WriteFailure& why = written.error().failure;
    return failed(written.error().file, Error(why.kind(), fmt::format("Io({})", why.text())));
  }
  for (std::size_t i = 0; i < saves.size(); ++i) saves[i].store->commit_save(std::move(pending[i]));
  return {};
}

Status Store::reload() {
  if (::access(path_.c_str(), F_OK) != 0) return fail(io_error(errno, path_));
  HALVO_ASSIGN_OR_RETURN(auto entries, read_file(path_));
  sync::Lock lock(mutex_);
  entries_ = std::move(entries);
  changed_.clear();
  cleared_ = false;
  return {};
}

bool is_application_file(const fs::path& resolved) {
  fs::path key = registry_key(resolved);
  {
    auto& reg = registry();
    sync::Lock lock(reg.mutex);
    if (reg.stores.contains(key)) return true;
  }
  auto dir = paths::app_data_dir();
  if (!dir || registry_key(*dir) != key.parent_path()) return false;
  std::string name = key.filename().string();
  return name.starts_with("halvo_") || name.starts_with(".");
}

}  // namespace halvo::store
