#include "main/heap_tuning.h"

#include <cstdlib>
#include <cstring>

namespace halvo::app {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kMark = "HALVO_HEAP_TUNING";
constexpr const char* kSettings = "glibc.malloc.hugetlb=1";

}  // namespace

void set_heap_tuning_for_application() {
  if (std::getenv(kTunables) != nullptr) return;
  ::setenv(kTunables, kSettings, 1);
  ::setenv(kMark, "1", 1);
}

void drop_heap_tuning_from_environment() {
  if (std::getenv(kMark) == nullptr) return;
  ::unsetenv(kMark);
  // Only the front's own settings go; a value the user set is theirs.
  if (const char* t = std::getenv(kTunables); t != nullptr && std::strcmp(t, kSettings) == 0) ::unsetenv(kTunables);
}

}  // namespace halvo::app
