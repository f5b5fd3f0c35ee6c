#include "main/console.h"
#include "support/sync/mutex.h"

#include <string>

namespace halvo::app {

sync::Mutex& Console::write_lock() {
  static sync::Mutex* mutex = new sync::Mutex;
  return *mutex;
}

void Console::write(std::FILE* f, std::string_view line) {
  if (!f) return;
  std::string whole(line);
  whole += '\n';
  sync::Lock lock(write_lock());
  std::fwrite(whole.data(), 1, whole.size(), f);
  std::fflush(f);
}

}  // namespace halvo::app
