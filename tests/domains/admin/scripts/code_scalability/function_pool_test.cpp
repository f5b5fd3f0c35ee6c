// Duplicates across the files of a run: only functions whose bodies are alike count.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "domains/admin/scripts/code_scalability/analysis/function_pool.h"

namespace halvo::scalability {
namespace {

using namespace std::chrono_literals;

TEST(FunctionPoolTest, SameFunctionInThreeFiles) {
  FunctionPool pool(0.8);
  std::vector<std::size_t> handles;
  for (const char* path : {"a.rs", "b.rs", "c.rs"}) {
    auto h = pool.add_file(path, scan_functions("fn a() -> u8 { 1 }\n"), 2s);
    ASSERT_EQ(h.size(), 1u);
    handles.push_back(h[0]);
  }
  EXPECT_EQ(pool.duplicate_places(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.is_duplicate(handles[i]));
    auto rec = pool.record(handles[i]);
    EXPECT_EQ(rec.name, "a");
    EXPECT_DOUBLE_EQ(rec.similarity, 1.0);
    EXPECT_EQ(rec.locations[0].file_path, std::string(1, static_cast<char>('a' + i)) + ".rs");
    EXPECT_EQ(rec.locations[0].content, "fn a() -> u8 { 1 }");
  }
}

TEST(FunctionPoolTest, OnlyAlikeBodiesCount) {
  FunctionPool pool(0.8);
  auto first = pool.add_file("a.rs", scan_functions("fn k() { kitten }\nfn unrelated() -> Vec<String> { vec![] }\n"), 2s);
  EXPECT_EQ(pool.duplicate_places(), 0u);
  auto second = pool.add_file("b.rs", scan_functions("fn m() { mitten }\nfn z() {}\n"), 2s);
  EXPECT_TRUE(pool.is_duplicate(first[0]));
  EXPECT_FALSE(pool.is_duplicate(first[1]));
  EXPECT_TRUE(pool.is_duplicate(second[0]));
  EXPECT_FALSE(pool.is_duplicate(second[1]));
  EXPECT_NEAR(pool.record(second[0]).similarity, 1.0 - 2.0 / 17.0, 1e-12);
  EXPECT_EQ(pool.duplicate_places(), 2u);

  pool.add_again(second);  // the scan ran twice on b.rs
  EXPECT_EQ(pool.duplicate_places(), 3u);

  FunctionPool strict(0.95);
  strict.add_file("a.rs", scan_functions("fn k() { kitten }\n"), 2s);
  strict.add_file("b.rs", scan_functions("fn m() { mitten }\n"), 2s);
  EXPECT_EQ(strict.duplicate_places(), 0u);
}

TEST(FunctionPoolTest, LongIdenticalBodiesAreNotAlikeByTheMeasure) {
  // Over 1000 characters the similarity is 0 for ASCII texts, even for equal ones.
  const std::string text = "fn big() -> u8 {" + std::string(1100, ' ') + "}";
  FunctionPool pool(0.8);
  pool.add_file("a.rs", scan_functions(text), 2s);
  pool.add_file("b.rs", scan_functions(text), 2s);
  EXPECT_EQ(pool.duplicate_places(), 0u);
}

}  // namespace
}  // namespace halvo::scalability
