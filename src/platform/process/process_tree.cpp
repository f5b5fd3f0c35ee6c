#include "platform/process/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace halvo::process {
namespace {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t ppid = 0;
  pid_t pgrp = 0;
  char state = '?';
};

// The fields after the command name of /proc/PID/stat: "S PPID PGRP ...".
// The name is in parentheses and may hold any character, so the fields are
// read after its last ')'.
bool read_stat(pid_t pid, ProcessEntry& e) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  std::string_view line(buf, static_cast<std::size_t>(n));
  auto close = line.rfind(')');
  if (close == std::string_view::npos || close + 2 >= line.size()) return false;
  const char* p = buf + close + 2;
  e.pid = pid;
  e.state = *p++;
  char* end = nullptr;
  e.ppid = static_cast<pid_t>(std::strtol(p, &end, 10));
  if (end == p) return false;
  p = end;
  e.pgrp = static_cast<pid_t>(std::strtol(p, &end, 10));
  return end != p;
}

std::vector<ProcessEntry> scan_processes() {
  std::vector<ProcessEntry> all;
  DIR* dir = ::opendir("/proc");
  if (!dir) return all;
  while (auto* d = ::readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(d->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    ProcessEntry e;
    if (read_stat(static_cast<pid_t>(pid), e)) all.push_back(e);
  }
  ::closedir(dir);
  return all;
}

bool signal_group(pid_t group, int sig) {
  // Never the application's own group, init's or "every process".
  if (group <= 1 || group == ::getpgrp()) return false;
  return ::kill(-group, sig) == 0;
}

}  // namespace

bool process_gone(pid_t pid) {
  ProcessEntry e;
  return !read_stat(pid, e) || e.state == 'Z' || e.state == 'X';
}

bool wait_group_gone(pid_t group, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (group <= 1 || ::kill(-group, 0) != 0) return true;  // the common case: nobody left
    bool live = false;
    for (const auto& e : scan_processes()) live = live || (e.pgrp == group && e.state != 'Z' && e.state != 'X');
    if (!live) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool end_process_tree(pid_t leader, std::chrono::milliseconds wait) {
  const pid_t self = ::getpid();
  std::set<pid_t> groups{leader};
  std::set<pid_t> members{leader};
  // Stopped processes start nothing new, so the search below closes.
  signal_group(leader, SIGSTOP);
  for (bool grew = true; grew;) {
    grew = false;
    const auto all = scan_processes();
    // Repeated over the list, so a grandchild listed before its parent is found too.
    for (bool more = true; more;) {
      more = false;
      for (const auto& e : all) {
        if (e.pid == self || members.count(e.pid)) continue;
        if (!members.count(e.ppid) && !groups.count(e.pgrp)) continue;
        members.insert(e.pid);
        ::kill(e.pid, SIGSTOP);
        if (groups.insert(e.pgrp).second) signal_group(e.pgrp, SIGSTOP);
        more = grew = true;
      }
    }
  }
  for (pid_t g : groups) signal_group(g, SIGKILL);
  for (pid_t p : members)
    if (p != self) ::kill(p, SIGKILL);

  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    bool all_gone = true;
    for (pid_t p : members) all_gone = all_gone && process_gone(p);
    if (all_gone) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace halvo::process
