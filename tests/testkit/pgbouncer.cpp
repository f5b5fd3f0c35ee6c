/*
 * Writes a pooler configuration into a temporary folder, forks and execs the pooler on it, and
 * treats the pooler's own log as the sign that it is ready. The constructor loops over start(),
 * log() and, on failure, stop(), trying another port when the chosen one was taken. port_ is set
 * only once the log announces the listener, so url_for() has a usable port on a constructed
 * object. pid_ is -1 whenever there is no child left to signal or reap.
 */
#include "testkit/pgbouncer.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "testkit/http_server.h"
#include "testkit/pg.h"

namespace halvo::test {
namespace {

bool executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// The keywords of a connection URL as libpq reads them.
std::map<std::string, std::string> url_parts(const std::string& url) {
  // libpq allocates both the message and the option array; each has its own free function and must
  // be released before leaving.
  char* error = nullptr;
  PQconninfoOption* opts = PQconninfoParse(url.c_str(), &error);
  if (!opts) {
    std::string why = error ? error : "unparsable";
    PQfreemem(error);
    throw std::runtime_error("pgbouncer: bad database URL: " + why);
  }
  std::map<std::string, std::string> out;
  for (PQconninfoOption* o = opts; o->keyword; ++o) {
    // The parser fills in no defaults, so a keyword the URL omits has a null value and stays out
    // of the map. Callers rely on that to choose their own fallback with count().
    if (o->val) out[o->keyword] = o->val;
  }
  PQconninfoFree(opts);
  return out;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string PgBouncer::program() {
  // A non-empty variable is final: if it names something not executable the answer is "", with no
  // fallback to the installed one.
  if (const char* set = std::getenv("HALVO_PGBOUNCER"); set && *set) return executable(set) ? set : "";
  if (executable("/usr/sbin/pgbouncer")) return "/usr/sbin/pgbouncer";
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (executable(dir + "/pgbouncer")) return dir + "/pgbouncer";
  }
  return "";
}

PgBouncer::PgBouncer(PgBouncerOptions options) : options_(std::move(options)) {
  if (program().empty()) throw std::runtime_error("pgbouncer is not installed");
  auto upstream = url_parts(pg_admin_url());
  upstream_host_ = upstream.count("host") ? upstream["host"] : "127.0.0.1";
  upstream_port_ = upstream.count("port") ? upstream["port"] : "5432";
  const std::string user = upstream.count("user") ? upstream["user"] : "postgres";

  // mkdtemp replaces the X's in place, so it needs a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "halvo-pgbouncer-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("pgbouncer: mkdtemp failed");
  folder_ = tmpl;
  // Readable by the unprivileged user it runs as under root; nothing secret
  // in it (the logins are trusted).
  ::chmod(folder_.c_str(), 0755);
  // Trust logins still need the user name to be listed here, so only the admin URL's user can
  // connect through the pooler.
  std::ofstream(folder_ + "/users.txt") << fmt::format("\"{}\" \"\"\n", user);

  // A port found free may be taken before the pooler binds it: then another.
  for (int attempt = 0;; ++attempt) {
    const int port = HttpServer::closed_port();
    start(port);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string ready = fmt::format("listening on 127.0.0.1:{}", port);
    bool exited = false;
    while (std::chrono::steady_clock::now() < until) {
      if (log().find(ready) != std::string::npos) {
        port_ = port;
        return;
      }
      int status = 0;
      // The child is reaped here, so pid_ is cleared to keep stop() from signalling a process
      // number that may since belong to another process.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Read before stop(), so the message shows the startup and not the shutdown, and before the
    // folder goes.
    const std::string seen = log();
    stop();
    // Attempts 0 to 4 may continue, which makes six starts at most. A pooler that is still running
    // but silent after the wait is not retried.
    if (exited && attempt < 5 && seen.find("in use") != std::string::npos) continue;
    // The destructor does not run for a constructor that throws, so the folder is removed here.
    std::filesystem::remove_all(folder_);
    throw std::runtime_error(fmt::format("pgbouncer did not start ({}); its log:\n{}",
                                         exited ? "it exited" : "not listening after 30 s", seen));
  }
}

void PgBouncer::start(int port) {
  // The "*" entry forwards whatever database name the client asks for. No logfile is set, so
  // messages go to stderr, which the child points at pgbouncer.log.
  std::string ini = fmt::format(
      "[databases]\n"
      "* = host={} port={}\n"
      "[pgbouncer]\n"
      "listen_addr = 127.0.0.1\n"
      "listen_port = {}\n"
      "unix_socket_dir =\n"
      "auth_type = trust\n"
      "auth_file = {}/users.txt\n"
      "pool_mode = {}\n"
      "max_client_conn = 100\n"
      "default_pool_size = 20\n",
      upstream_host_, upstream_port_, port, folder_, options_.pool_mode);
  if (!options_.ignore_startup_parameters.empty())
    ini += "ignore_startup_parameters = " + options_.ignore_startup_parameters + "\n";
  const std::string ini_path = folder_ + "/pgbouncer.ini";
  std::ofstream(ini_path) << ini;
  ::chmod(ini_path.c_str(), 0644);
  ::chmod((folder_ + "/users.txt").c_str(), 0644);

  const std::string exe = program();
  const std::string log_path = folder_ + "/pgbouncer.log";
  // Truncated on each start, so a retry never matches lines of the attempt before. The
  // close-on-exec flag is not copied by dup2, so the pooler keeps the log only as its descriptors
  // 1 and 2.
  const int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log_fd < 0) throw std::runtime_error("pgbouncer: cannot open its log file");
  // PgBouncer refuses to run as root: under root it runs as "postgres", the
  // user the test server runs as.
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  const bool as_root = uid == 0;
  if (as_root) {
    // Looked up before the fork, since getpwnam is not async-signal-safe.
    const passwd* pw = ::getpwnam("postgres");
    if (!pw) {
      ::close(log_fd);
      throw std::runtime_error("pgbouncer: no user \"postgres\" to run it as under root");
    }
    uid = pw->pw_uid;
    gid = pw->pw_gid;
  }
  std::vector<std::string> args = {exe, ini_path};
  // The pointers refer into args, which must stay unchanged until the exec; both are built before
  // the fork because the child must not allocate.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(log_fd);
    throw std::runtime_error("pgbouncer: fork failed");
  }
  // Groups are dropped first and the user last: after setuid the process would lack the privilege
  // for the other two.
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    // Set after the change of user, which would clear it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect no signal will come; the changed parent id
    // reveals that case.
    if (::getppid() != parent) ::_exit(0);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(log_fd);
  // A failed exec is not noticed here: it appears as an early exit (status 127) in the
  // constructor's wait loop.
  pid_ = pid;
}

void PgBouncer::stop() {
  // The guard also matters because kill with -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 1000; ++i) {  // up to 10 s, then it is killed
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// The pooler ends before its folder is removed, and the error_code overload keeps a failed removal
// from throwing out of the destructor.
PgBouncer::~PgBouncer() {
  stop();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string PgBouncer::url_for(const std::string& url) const {
  auto parts = url_parts(url);
  const std::string user = parts.count("user") ? parts["user"] : "postgres";
  const std::string dbname = parts.count("dbname") ? parts["dbname"] : user;
  return fmt::format("postgres://{}@127.0.0.1:{}/{}", user, port_, dbname);
}

std::string PgBouncer::log() const { return read_whole(folder_ + "/pgbouncer.log"); }

}  // namespace halvo::test
