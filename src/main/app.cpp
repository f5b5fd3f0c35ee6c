#include <cstdio>

int halvo_main(int, char**) {
  std::puts("🚀 Starting Halvo application...");
  return 0;
}
