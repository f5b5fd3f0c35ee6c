/*
 * Runs the REST server for tests, either as an object inside the test process or as a spawned
 * child. The in-process server has started by the time its constructor returns, so its address can
 * then be written to the store file. The child reads its key from one file and reports its port
 * through another, which the constructor polls. Stopping the child comes before removing the
 * folder that holds both files.
 */
#include "testkit/local_rest.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/store/store.h"
#include "testkit/pg.h"
#include "testkit_paths.h"

extern char** environ;

namespace halvo::test {

LocalRest::LocalRest(std::string api_key) : LocalRest(OnDatabase{fresh_database_url()}, std::move(api_key)) {}

LocalRest::LocalRest(OnDatabase database, std::string api_key)
    : database_url_(std::move(database.url)),
      server_(rest_server::Options{.database_url = database_url_, .api_key = std::move(api_key)}) {
  if (auto e = server_.start(); !e.empty()) throw std::runtime_error("local REST server: " + e);
}

LocalRest::~LocalRest() { server_.stop(); }

void LocalRest::write_supabase_store() const {
  auto store = store::Store::open("halvo_supabase_store.json");
  if (!store) throw std::runtime_error("store: " + store.error().text());
  (*store)->set("SUPABASE_URL", base_url());
  (*store)->set("SUPABASE_KEY", api_key());
  if (auto s = (*store)->save(); !s) throw std::runtime_error("store: " + s.error().text());
}

std::string LocalRestProcess::program() { return std::string(HALVO_BINARY_DIR) + "/bin/halvo-rest-server"; }

LocalRestProcess::LocalRestProcess(std::string database_url, std::string api_key) : api_key_(std::move(api_key)) {
  const std::string exe = program();
  if (::access(exe.c_str(), X_OK) != 0) throw std::runtime_error("not built: " + exe);
  std::string tmpl = (std::filesystem::temp_directory_path() / "halvo-rest-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = tmpl;
  const std::string key_file = folder_ + "/key", port_file = folder_ + "/port";
  {
    // The temporary stream closes at the end of this statement, so the key is written out before
    // the child starts.
    std::ofstream(key_file) << api_key_ << "\n";
  }
  std::vector<std::string> args = {exe, "--database-url", database_url, "--port", "0",
                                   "--api-key-file", key_file, "--port-file", port_file};
  // These pointers lead into the strings of args, which must not change until the spawn call
  // returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + exe);
  }
  pid_ = pid;
  // Waits about 10 seconds at most (400 rounds of 25 ms); a missing or still empty file leaves the
  // port at 0.
  for (int i = 0; i < 400 && port_ == 0; ++i) {
    std::ifstream in(port_file);
    if (!(in >> port_)) port_ = 0;
    if (port_ != 0) break;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has reaped the child, so its id is forgotten: the system may give it to another
      // process.
      pid_ = -1;
      throw std::runtime_error("halvo-rest-server exited at start (see its standard error)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (port_ == 0) {
    stop();
    throw std::runtime_error("halvo-rest-server did not report its port");
  }
}

int LocalRestProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // An exit with 3 gives 3; a death by SIGTERM (15) gives 128 + 15 = 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

LocalRestProcess::~LocalRestProcess() {
  stop();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

}  // namespace halvo::test
