/*
 * Gives tests folders and environment variables that are put back when their object ends. TempDir
 * makes a uniquely named folder and removes it; ScopedEnv saves one variable and restores it.
 * ScopedDataDirs joins the two, with one folder and one override for each data variable, and
 * undoes the overrides before its root folder goes.
 */
#include "testkit/temp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace halvo::test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place, so the buffer must be writable and afterwards holds the
  // real name.
  if (::mkdtemp(tmpl.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
  }
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write permission on anything a test made read-only, so removal works.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ec2;
    // Links are left out because changing permissions follows them and would touch a folder
    // outside. Directories suffice: removing an entry needs write permission on its folder, not on
    // the file.
    if (it->is_directory(ec2) && !it->is_symlink(ec2)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec2);
    }
  }
  // The walk does not visit the top folder itself.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& rel, const std::string& content) const {
  const fs::path p = path_ / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  // Also catches a file that could not be opened.
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  // An empty file marks `ss` as failed, as nothing was inserted, but str() still gives the empty
  // text.
  ss << in.rdbuf();
  return ss.str();
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Copied before the change, which may invalidate getenv's pointer. A variable set to nothing is
  // kept as such, apart from one not set at all.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

const std::vector<std::string>& ScopedDataDirs::variables() {
  static const std::vector<std::string> vars = {
      "HALVO_DATA_DIR",      "HALVO_LOCAL_DATA_DIR", "HALVO_ROAMING_DATA_DIR",
      "HALVO_DOCUMENTS_DIR", "HALVO_CACHE_DIR",      "HALVO_RUNTIME_DIR",
      "HALVO_CONFIG_DIR",
  };
  return vars;
}

ScopedDataDirs::ScopedDataDirs() : root_("halvo-dirs") {
  // Paired by index with variables(): entry 3 puts "documents" under HALVO_DOCUMENTS_DIR. A change
  // to one list needs the same in the other.
  static const char* subdirs[] = {"data", "local", "roaming", "documents", "cache", "runtime", "config"};
  const auto& vars = variables();
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const fs::path dir = root_ / subdirs[i];
    fs::create_directories(dir);
    // Exactly owner access, whatever the umask left.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    envs_.push_back(std::make_unique<ScopedEnv>(vars[i], dir.string()));
  }
}

ScopedDataDirs::~ScopedDataDirs() {
  while (!envs_.empty()) envs_.pop_back();  // restore in reverse order
}

}  // namespace halvo::test
