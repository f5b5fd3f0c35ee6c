#pragma once
// Key-value store files: one JSON object of keys per file, kept in the app
// data folder. Store::open gives a shared handle to the one in-memory store of
// that file for the whole process; every operation takes the store's lock, so
// each get, set and save happens as a whole. A file that does not exist yet
// reads as empty and is created by the first save. A file that exists but
// cannot be read or parsed (or is not a JSON object) is an error and is left
// untouched. save() writes a temporary file in the same folder, fsyncs it and
// renames it over the file; files are 0600 in a 0700 folder. Opening a store
// removes the temporary files that interrupted saves of other processes left.
//
// Another process may save the same file meanwhile. A save therefore holds
// the file's cycle lock (files/cycle_lock.h), reads the file again and writes
// it with this process's changes since the last save or reload laid over it
// (keys set, removed, or all removed by clear()); the memory then holds that
// merged state. So two processes that change different keys keep both
// changes; for one key the last save wins. A file that exists but cannot be
// read or parsed at that moment fails the save with that error (as open does)
// and is left as it is; the memory keeps its values for a later save.
//
// Error texts have the form Kind(details), e.g.
//   Io(Permission denied: /home/u/.local/share/com.halvo.app/x.json)
//   Io(Cannot write /home/u/.local/share/com.halvo.app/x.json: No space left on device)
//   Json(expected value at line 1 column 1: /.../x.json)
//   Path(store file name may not be absolute or contain "..": ../x.json)
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/json/value.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::store {

struct StoreChanges;
struct SaveFailure;

class Store {
 public:
  // Opens `file_name` (relative, no "..") inside paths::app_data_dir(). The
  // file is read the first time a process opens it; later opens share that
  // store.
  static Result<std::shared_ptr<Store>> open(std::string_view file_name);

  // Same, for a store file at an explicit location.
  static Result<std::shared_ptr<Store>> open_at(const std::filesystem::path& file);

  std::optional<json::Value> get(std::string_view key) const;
  bool has(std::string_view key) const;
  void set(std::string key, json::Value value);
  // True when the key was there.
  bool remove(std::string_view key);
  void clear();
  // In ascending byte order.
  std::vector<std::string> keys() const;
  // The whole store as one JSON object.
  json::Value entries() const;
  // Runs `change` on the entries (a JSON object) under the store's lock, so a
  // check and the change made from it are one step that no other call splits.
  // `change` must leave an object and must not call back into this store.
  template <class F>
  auto update(F&& change) {
    sync::Lock lock(mutex_);
    json::Value before = entries_;
    if constexpr (std::is_void_v<decltype(change(entries_))>) {
      change(entries_);
      note_changes(before);
    } else {
      auto result = change(entries_);
      note_changes(before);
      return result;
    }
  }

  // Writes the whole store to its file (temp file, fsync, rename).
  Status save();

  // A change and its save as one step, taking effect only when the save succeeds: when the save
  // fails, the store is as it was, in memory and on disk, and the answer is the save's error (as
  // save() gives it). Other keys changed and not yet saved are written with it, as save() does.
  // Keys set (a value) or removed (none), in order; removing a key absent here still removes it
  // from the file.
  using KeyChanges = std::vector<std::pair<std::string, std::optional<json::Value>>>;
  Status save_changes(KeyChanges changes);
  Status set_and_save(std::string key, json::Value value);
  Status remove_and_save(std::string key);
  // `change` works on a copy of the entries (a JSON object) under the store's lock and answers
  // whether there is anything to save; false leaves the store as it is and writes nothing. What
  // it sets or removes is the change saved. It must not call back into this store.
  Status change_and_save(const std::function<bool(json::Value& entries)>& change);
  // Reads the file again, replacing what is held in memory. A missing,
  // unreadable or damaged file is an error, and the memory is left as it was.
  Status reload();

  const std::filesystem::path& path() const { return path_; }

  // Use Store::open; public for make_shared.
  struct Private {};
  Store(Private, std::filesystem::path path, json::Value entries);

 private:
  // Under mutex_: records the keys in which entries_ now differs from `before`.
  void note_changes(const json::Value& before) HALVO_REQUIRES(mutex_);
  // The save of save() and of the changes `plan` answers for the entries held (none: nothing to
  // write); those changes reach the memory only once the file holds them.
  using Plan = std::function<std::optional<KeyChanges>(const json::Value& entries)>;
  Status save_planned(const Plan& plan);
  // A save's steps, with the save order and the file's cycle lock held: what the file is to
  // hold (the file read again, the changes laid over it), and the memory taking it once the
  // file holds it.
  struct Pending {
    std::string text;
    json::Value merged;
    std::map<std::string, std::optional<json::Value>, std::less<>> written;
    bool cleared = false;
    std::uint64_t clears = 0;
  };
  Result<Pending> prepare_save(const KeyChanges& planned);
  void commit_save(Pending pending);
  friend std::expected<void, SaveFailure> save_together(std::vector<StoreChanges> parts);

  std::filesystem::path path_;
  mutable sync::Mutex mutex_;
  json::Value entries_ HALVO_GUARDED_BY(mutex_);  // always an object
  // What changed since the last save or reload: per key its new value, or none when removed.
  std::map<std::string, std::optional<json::Value>, std::less<>> changed_ HALVO_GUARDED_BY(mutex_);
  bool cleared_ HALVO_GUARDED_BY(mutex_) = false;  // clear() was called: the file's other keys go too
  std::uint64_t clears_ HALVO_GUARDED_BY(mutex_) = 0;  // calls of clear(), to tell one made during a save
};

using StoreHandle = std::shared_ptr<Store>;

// The changes of one store in a save of several.
struct StoreChanges {
  StoreHandle store;
  Store::KeyChanges changes;  // as for save_changes; none: the store is not written
};

// A save of several stores that failed: the place in the list of the store it
// failed on, and the error as that store's save would have given it.
struct SaveFailure {
  std::size_t store = 0;
  Error error;
};

// Saves the changes of several stores, each on a file of its own, as one
// change (files::write_files_atomic): every file and every store's memory
// takes its changes, or none does, and a file that cannot be written (a full
// disk, the file-size limit) refuses the change before any file is touched.
// Each store's save is the one save_changes makes (its other changes not yet
// saved go with it, the file is read again under its cycle lock); a store
// named twice gets both changes, the later ones last.
std::expected<void, SaveFailure> save_together(std::vector<StoreChanges> parts);

// True for a file that holds the application's own state, which no export or
// other write from the front end may replace: a store file opened in this
// process, or a file directly in the app data folder named like one
// ("halvo_*", the key file, the ".*" temporary files of saves). `resolved` is
// a path from paths::resolve_confined.
bool is_application_file(const std::filesystem::path& resolved);

}  // namespace halvo::store
