/*
 * Walks a tree depth first and hands each entry to the visitor as views into one path buffer,
 * which is extended and cut back as the walk moves. The root is reported first; if it is a folder
 * the visitor does not skip, descend lists it whole, then builds, classifies, reports and perhaps
 * enters each entry, calling itself for folders. A WalkEntry's views hold only during its visit,
 * since the next entry rewrites the buffer. When links are followed, the resolved root confines
 * them and the chain of open ancestors stops loops.
 */
#include "platform/files/tree_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace halvo::files {
namespace {

struct Listed {
  std::string name;
  unsigned char type;
};

std::vector<Listed> list_folder(const std::string& path) {
  std::vector<Listed> out;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return out;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    out.push_back({std::string(n), e->d_type});
  }
  ::closedir(dir);
  return out;
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::file;
  if (S_ISDIR(mode)) return EntryKind::folder;
  return EntryKind::other;
}

class Walker {
 public:
  Walker(const std::function<Visit(const WalkEntry&)>& visit, WalkOptions options)
      : visit_(visit), options_(options) {}

  void run(std::string_view root) {
    path_ = std::string(root);
    struct stat st{};
    if (::stat(path_.c_str(), &st) != 0) return;
    root_len_ = path_.size();
    if (options_.follow_links) {
      char* real = ::realpath(path_.c_str(), nullptr);
      if (real == nullptr) return;
      real_root_ = real;
      std::free(real);
    }
    WalkEntry e{path_, std::string_view(), std::string_view(), kind_of(st.st_mode), false};
    if (visit_(e) == Visit::skip_folder || e.kind != EntryKind::folder) return;
    ancestors_.push_back({st.st_dev, st.st_ino});
    descend();
  }

 private:
  const std::function<Visit(const WalkEntry&)>& visit_;
  WalkOptions options_;
  std::string path_;
  std::size_t root_len_ = 0;
  std::vector<std::pair<dev_t, ino_t>> ancestors_;  // only kept when following links
  std::string real_root_;                            // the root with its links resolved, when following links

  // Whether the link at path_ leads to a place inside the root (following
  // every link on the way); a dangling link leads nowhere.
  bool leads_inside() const {
    char* real = ::realpath(path_.c_str(), nullptr);
    if (real == nullptr) return false;
    std::string_view target = real;
    // A common prefix is not enough: with the root "/a/b", the target "/a/bc" starts with it, but
    // the next character is "c" and not "/". A resolved root of "/" ends in the slash itself, so
    // any absolute target lies inside.
    bool inside = target.starts_with(real_root_) &&
                  (target.size() == real_root_.size() || real_root_.ends_with('/') || target[real_root_.size()] == '/');
    std::free(real);
    return inside;
  }

  bool is_ancestor(const struct stat& st) const {
    // Device and inode together identify a folder whatever path led to it, so a loop through a
    // link is seen although its path text is new.
    for (const auto& [dev, ino] : ancestors_)
      if (dev == st.st_dev && ino == st.st_ino) return true;
    return false;
  }

  void descend() {
    auto entries = list_folder(path_);
    std::size_t base = path_.size();
    // A root given as "/" or "dir/" already ends in a slash and gets no second one.
    bool slash = base > 0 && path_.back() != '/';
    for (const auto& item : entries) {
      path_.resize(base);
      if (slash) path_ += '/';
      std::size_t name_at = path_.size();
      path_ += item.name;

      EntryKind kind = EntryKind::other;
      bool link = false;
      struct stat st{};
      bool have_stat = false;
      unsigned char type = item.type;
      if (type == DT_UNKNOWN) {
        struct stat lst{};
        if (::lstat(path_.c_str(), &lst) != 0) continue;
        // DT_FIFO stands in for all remaining types: no branch below matches it, so the kind stays
        // `other`.
        type = S_ISLNK(lst.st_mode) ? DT_LNK : S_ISDIR(lst.st_mode) ? DT_DIR : S_ISREG(lst.st_mode) ? DT_REG : DT_FIFO;
        // A folder is no link, so its lstat result serves as the stat that the loop check needs.
        if (type == DT_DIR) st = lst, have_stat = true;
      }
      if (type == DT_REG) {
        kind = EntryKind::file;
      } else if (type == DT_DIR) {
        kind = EntryKind::folder;
      } else if (type == DT_LNK) {
        link = true;
        if (options_.follow_links && !leads_inside()) {
          // A link whose stat fails, such as a dangling one, also stays `other` and is still
          // reported.
          kind = EntryKind::other;  // the walk never leaves its root
        } else if (::stat(path_.c_str(), &st) == 0) {
          kind = kind_of(st.st_mode);
          have_stat = true;
        }
      }

      // Skips the root and its separator: the root "/a" gives 2 + 1 = 3 and "/a/" gives 3 + 0 = 3,
      // so "/a/b" is "b" below either.
      std::size_t rel_at = root_len_ + ((root_len_ > 0 && path_[root_len_ - 1] != '/') ? 1 : 0);
      WalkEntry e{path_, std::string_view(path_).substr(rel_at), std::string_view(path_).substr(name_at), kind,
                  link};
      if (visit_(e) == Visit::skip_folder || kind != EntryKind::folder) continue;
      if (link && !options_.follow_links) continue;
      if (options_.follow_links) {
        if (!have_stat && ::stat(path_.c_str(), &st) != 0) continue;
        if (is_ancestor(st)) continue;  // a loop
        // Held only while this folder is being walked. Two sibling links to one folder are
        // therefore no loop, and both are entered.
        ancestors_.push_back({st.st_dev, st.st_ino});
        descend();
        ancestors_.pop_back();
      } else {
        descend();
      }
    }
    path_.resize(base);
  }
};

}  // namespace

void walk_tree(std::string_view root, const std::function<Visit(const WalkEntry&)>& visit, WalkOptions options) {
  Walker(visit, options).run(root);
}

}  // namespace halvo::files
