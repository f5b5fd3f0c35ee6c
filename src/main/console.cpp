#include "main/console.h"

#include <mutex>
#include <string>

namespace halvo::app {

std::mutex& Console::write_lock() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

void Console::write(std::FILE* f, std::string_view line) {
  if (!f) return;
  std::string whole(line);
  whole += '\n';
  std::lock_guard lock(write_lock());
  std::fwrite(whole.data(), 1, whole.size(), f);
  std::fflush(f);
}

}  // namespace halvo::app
