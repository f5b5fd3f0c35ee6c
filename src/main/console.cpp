#include "main/console.h"

#include <mutex>
#include <string>

namespace halvo::app {

void Console::write(std::FILE* f, std::string_view line) {
  if (!f) return;
  static std::mutex* mutex = new std::mutex;
  std::string whole(line);
  whole += '\n';
  std::lock_guard lock(*mutex);
  std::fwrite(whole.data(), 1, whole.size(), f);
  std::fflush(f);
}

}  // namespace halvo::app
