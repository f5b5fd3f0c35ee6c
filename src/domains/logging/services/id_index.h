#pragma once
// The log store's index of held entry ids: an open-addressing table of views into the held
// entries, so admitting and trimming an entry allocates nothing. Runs under the store's lock.
#include <cstddef>
#include <string_view>
#include <vector>

namespace halvo::log {

class IdIndex {
 public:
  static std::size_t hash_of(std::string_view id);

  // False when the id is held already. The text must outlive its place in the index.
  bool insert(std::string_view id, std::size_t hash);
  void erase(std::string_view id, std::size_t hash);
  void clear();
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    const char* data = nullptr;  // nullptr: free
    std::size_t size = 0;
    std::size_t hash = 0;
    bool holds(std::string_view id, std::size_t h) const {
      return data && hash == h && std::string_view(data, size) == id;
    }
  };

  std::size_t find(std::string_view id, std::size_t hash) const;  // slots_.size() when absent
  void grow();

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace halvo::log
