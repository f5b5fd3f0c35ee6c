#include "platform/memory/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "support/sanitizer.h"

namespace halvo::memory {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

bool huge_pages_offered() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(f, line) && line.find("[never]") == std::string::npos;
}

// The kibibytes of huge pages backing the mapping that holds `at`, from /proc/self/smaps.
std::size_t huge_kib_around(const void* at) {
  const auto a = reinterpret_cast<std::uintptr_t>(at);
  std::ifstream f("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(f, line)) {
    std::uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
      inside = lo <= a && a < hi;
      continue;
    }
    if (inside && line.rfind("AnonHugePages:", 0) == 0) return std::stoul(line.substr(14));
  }
  return 0;
}

TEST(HugePagesTest, ReservedRoomHoldsWhatWasAskedFor) {
  for (std::size_t room : {std::size_t{0}, std::size_t{100}, kHugePage - 1, kHugePage, 5 * kHugePage + 7}) {
    std::string text;
    reserve_for_writing(text, room);
    EXPECT_GE(text.capacity(), room) << room;
    EXPECT_TRUE(text.empty());
    const char* before = text.data();
    text.assign(room, 'x');
    EXPECT_EQ(text.data(), before) << "the text outgrew its room of " << room;
    EXPECT_EQ(text.find_first_not_of('x'), std::string::npos);
  }
}

// A large text lies in huge pages from its first byte, not only from the first huge-page
// boundary inside it.
TEST(HugePagesTest, LargeTextBeginsInAHugePage) {
  if (!huge_pages_offered()) GTEST_SKIP() << "the system offers no huge pages";
  if (test::kUnderSanitizer)
    GTEST_SKIP() << "the sanitizer's allocator maps the memory itself, so its pages are not the program's choice";
  std::string text;
  reserve_for_writing(text, 8 * kHugePage);
  text.assign(8 * kHugePage, 'x');
  EXPECT_GE(huge_kib_around(text.data()), 8 * kHugePage / 1024);
}

}  // namespace
}  // namespace halvo::memory
