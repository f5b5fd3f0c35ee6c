// Letting trees go: every shape ends null, and a long tree goes without a
// second list of its values beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/json/json.h"
#include "support/json/release.h"

namespace {

// Bytes handed out on this thread while counting is on.
thread_local bool counting = false;
thread_local std::size_t counted = 0;

}  // namespace

#if defined(__clang__) && defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define HALVO_SANITIZER_HOLDS_NEW 1
#endif
#endif

#ifdef HALVO_SANITIZER_HOLDS_NEW
// clang's sanitizer runtime is linked into the program with its own operator
// new: the bytes are counted through its hook instead.
#include <sanitizer/allocator_interface.h>

namespace {
void count_allocation(const volatile void*, std::size_t n) {
  if (counting) counted += n;
}
void count_free(const volatile void*) {}
[[maybe_unused]] const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(count_allocation, count_free);
}  // namespace
#else
// The replacements take their memory from malloc and give it back to free,
// which the compiler cannot see when it inlines them into their callers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (counting) counted += n;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace {

using halvo::json::Value;

Value zeros(std::size_t n) { return Value(std::vector<int>(n, 0)); }

Value records(std::size_t n) {
  Value list = Value::array();
  for (std::size_t i = 0; i < n; ++i)
    list.push_back({{"path", "src/f" + std::to_string(i) + ".ts"}, {"lines", {1, 2, {{"x", nullptr}}}}, {"ok", true}});
  return list;
}

// Arrays and objects inside each other, `depth` deep.
Value nested(std::size_t depth) {
  Value v = Value::array();
  for (std::size_t i = 0; i < depth; ++i) v = i % 2 ? Value::array({std::move(v), 1}) : Value({{"k", std::move(v)}});
  return v;
}

TEST(JsonRelease, LetsEveryShapeGoWithoutASecondListOfItsValues) {
  struct Case {
    std::string name;
    Value value;
    std::size_t most_allocated;  // while it is let go
  };
  std::vector<Case> cases;
  cases.push_back({"a long array of zeros", zeros(1'000'000), 1024});
  cases.push_back({"records", records(20'000), 1024});
  cases.push_back({"an object of long arrays", {{"a", zeros(100'000)}, {"b", records(1000)}, {"c", Value::object()}}, 1024});
  cases.push_back({"empty", Value::array(), 0});
  cases.push_back({"a text", Value(std::string(1u << 20, 'x')), 0});
  // Deeper than any parsed tree: the path down is all it keeps besides (as it grows).
  cases.push_back({"nested 100,000 deep", nested(100'000), 100'000 * 4 * sizeof(Value*)});
  for (auto& c : cases) {
    counted = 0;
    counting = true;
    halvo::json::release(c.value);
    counting = false;
    EXPECT_TRUE(c.value.is_null()) << c.name;
    EXPECT_LE(counted, c.most_allocated) << c.name;
  }
}

}  // namespace
