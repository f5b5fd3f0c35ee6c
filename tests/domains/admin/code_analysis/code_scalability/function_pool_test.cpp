// Duplicates across the files of a run: only functions whose bodies are alike count.
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/function_pool.h"
#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"
#include "testkit/outside.h"

namespace halvo::code_scalability {
namespace {

// The test kit's clock, which stands still: no budget runs out.
const time::Clock& pool_clock() { return halvo::test::outside().time(); }

using namespace std::chrono_literals;

TEST(FunctionPoolTest, SameFunctionInThreeFiles) {
  FunctionPool pool(pool_clock(), 0.8);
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

// A body of 100 bytes meets earlier bodies down to 70 bytes and up to 142 bytes long,
// the farthest lengths still comparable, and none beyond them. Each pair differs only by
// the bytes one body has more, so under a threshold of 0.6 every compared pair is alike.
TEST(FunctionPoolTest, FarthestComparableLengthsAreMet) {
  auto body = [](std::size_t length) { return "fn a() -> u8 {" + std::string(length - 15, 'x') + "}"; };
  const struct {
    std::size_t earlier;
    bool met;
  } cases[] = {{70, true}, {69, false}, {142, true}, {143, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(comparable_lengths(100, c.earlier), c.met) << c.earlier;
    FunctionPool pool(pool_clock(), 0.6);
    const auto earlier = pool.add_file("a.rs", scan_functions(body(c.earlier)), 2s);
    const auto later = pool.add_file("b.rs", scan_functions(body(100)), 2s);
    ASSERT_EQ(pool.record(later[0]).locations[0].length, 100u);
    EXPECT_EQ(pool.is_duplicate(earlier[0]), c.met) << c.earlier;
    EXPECT_EQ(pool.is_duplicate(later[0]), c.met) << c.earlier;
  }
}

TEST(FunctionPoolTest, OnlyAlikeBodiesCount) {
  FunctionPool pool(pool_clock(), 0.8);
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

  FunctionPool strict(pool_clock(), 0.95);
  strict.add_file("a.rs", scan_functions("fn k() { kitten }\n"), 2s);
  strict.add_file("b.rs", scan_functions("fn m() { mitten }\n"), 2s);
  EXPECT_EQ(strict.duplicate_places(), 0u);
}

// Bodies are compared up to 5000 bytes, past 1000 characters as below them; a longer
// one is compared with nothing (its verbatim copies still count).
TEST(FunctionPoolTest, LongBodiesAreComparedUpToTheBodyLimit) {
  for (const std::size_t length : {1100u, 2296u, 4998u, 4999u}) {
    const std::string text = "fn big() -> u8 {" + std::string(length - 17, ' ') + "}";
    FunctionPool pool(pool_clock(), 0.8);
    const auto first = pool.add_file("a.rs", scan_functions(text), 2s);
    const auto copy = pool.add_file("b.rs", scan_functions(text), 2s);
    const auto renamed = pool.add_file("c.rs", scan_functions("fn large() -> u8 {" + text.substr(16)), 2s);
    const bool compared = length + 2 <= 5000;  // the renamed body is two bytes longer
    EXPECT_EQ(pool.duplicate_places(), compared ? 3u : 2u) << length;
    ASSERT_TRUE(pool.is_duplicate(copy[0])) << length;
    EXPECT_EQ(pool.record(first[0]).locations[0].length, length);
    EXPECT_DOUBLE_EQ(pool.record(copy[0]).similarity, 1.0) << length;
    ASSERT_EQ(pool.is_duplicate(renamed[0]), compared) << length;
    if (!compared) continue;
    // "big" to "large": two substitutions and two insertions over the longer body
    EXPECT_DOUBLE_EQ(pool.record(renamed[0]).similarity, 1.0 - 4.0 / static_cast<double>(length + 2)) << length;
  }
}

// The pool's rules walked plainly: each new distinct body is compared with the earlier
// ones, lengths nearest first and the latest of a length first, at most 256 comparisons,
// and, once it is a duplicate itself, only with bodies not yet known as duplicates.
class PlainPool {
 public:
  explicit PlainPool(double threshold) : threshold_(threshold) {}
  // The body index of each function, in order.
  std::vector<std::size_t> add(const std::vector<FoundFunction>& found) {
    std::vector<std::size_t> out;
    for (const auto& f : found) {
      if (auto it = index_.find(f.body); it != index_.end()) {
        if (++count_[it->second] == 2) raise(it->second, text_similarity(f.body, f.body));
        out.push_back(it->second);
        continue;
      }
      const std::size_t id = bodies_.size();
      bodies_.push_back(f.body);
      best_.push_back(-1.0);
      dup_.push_back(false);
      count_.push_back(1);
      compare(id);
      index_[f.body] = id;
      out.push_back(id);
    }
    return out;
  }
  bool duplicate(std::size_t id) const { return dup_[id]; }
  double best(std::size_t id) const { return best_[id]; }

 private:
  void raise(std::size_t id, double s) {
    best_[id] = std::max(best_[id], s);
    if (best_[id] >= threshold_) dup_[id] = true;
  }
  void compare(std::size_t id) {
    const std::size_t a = bodies_[id].size();
    // The earlier bodies in the order the walk meets them: the lengths a, a-1, a+1,
    // a-2, a+2 ... (at most 5000 away, longer ones at most 5000), the latest first.
    auto rank = [a](std::size_t len) -> std::optional<std::size_t> {
      if (len == a) return 0;
      if (len < a) return a - len <= 5000 ? std::optional(2 * (a - len) - 1) : std::nullopt;
      return len <= 5000 ? std::optional(2 * (len - a)) : std::nullopt;
    };
    std::vector<std::pair<std::size_t, std::size_t>> ranked;  // rank, body
    for (std::size_t j = id; j-- > 0;)
      if (auto r = rank(bodies_[j].size()); r && comparable_lengths(a, bodies_[j].size())) ranked.emplace_back(*r, j);
    std::stable_sort(ranked.begin(), ranked.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<std::size_t> order;
    for (auto [r, j] : ranked) order.push_back(j);
    std::size_t compared = 0;
    for (std::size_t j : order) {
      if (compared >= FunctionPool::kMaxComparisons) return;
      if (dup_[id] && dup_[j]) continue;
      ++compared;
      const double s = text_similarity(bodies_[id], bodies_[j]);
      if (s >= threshold_) raise(id, s), raise(j, s);
    }
  }
  double threshold_;
  std::vector<std::string> bodies_;
  std::vector<double> best_;
  std::vector<bool> dup_;
  std::vector<std::size_t> count_;
  std::map<std::string, std::size_t> index_;
};

// Many alike bodies, most of them duplicates early, so that the walk passes over long
// runs of known duplicates and many bodies meet more alike ones than a pair job keeps:
// the pool finds what the plain walk finds, body for body. Under a threshold of 0.6
// bodies of the farthest comparable lengths can be alike too. Files are added one by
// one, or entered a few files ahead of their comparison while two threads measure the
// pair jobs (and flag duplicates the jobs read meanwhile).
TEST(FunctionPoolTest, AgreesWithThePlainWalk) {
  for (const bool ahead : {false, true})
  for (const double threshold : {0.8, 0.6}) {
  SCOPED_TRACE(std::string(ahead ? "measured ahead" : "one by one") + " at " + std::to_string(threshold));
  std::mt19937 rng(11);
  FunctionPool pool(pool_clock(), threshold);
  PlainPool plain(threshold);
  std::vector<std::thread> measurers;
  if (ahead)
    for (int k = 0; k < 2; ++k) measurers.emplace_back([&pool] { pool.measure_until_closed(); });
  constexpr std::size_t kLag = 3;
  std::deque<std::vector<std::size_t>> waiting;  // entered, not yet compared
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // pool handle, plain body
  for (int file = 0; file < 60; ++file) {
    std::string text;
    for (int f = 0; f < 12; ++f) {
      const unsigned t = rng() % 3 == 0 ? rng() % 20 : rng();
      text += "fn f" + std::to_string(file) + "_" + std::to_string(f) + "(x: u32) -> u32 {\n";
      if (rng() % 4 == 0) {  // a body like no other
        std::string words;
        for (unsigned n = 20 + rng() % 60; n > 0; --n) words += static_cast<char>('a' + rng() % 26);
        text += "    let s = \"" + words + "\";\n";
      }
      for (unsigned s = 0; s < 2 + t % 5; ++s)
        text += "    let v" + std::to_string(s) + " = x * " + std::to_string((t + s) % (rng() % 2 ? 97 : 7)) + ";\n";
      text += "    x\n}\n";
    }
    const auto found = scan_functions(text);
    const std::string path = "f" + std::to_string(file) + ".rs";
    std::vector<std::size_t> handles;
    if (ahead) {
      handles = pool.enter_file(path, found);
      waiting.push_back(handles);
      if (waiting.size() > kLag) {
        pool.compare_file(waiting.front(), 60s);
        waiting.pop_front();
      }
    } else {
      handles = pool.add_file(path, found, 60s);
    }
    const auto ids = plain.add(found);
    ASSERT_EQ(handles.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) pairs.emplace_back(handles[i], ids[i]);
  }
  for (const auto& handles : waiting) pool.compare_file(handles, 60s);
  pool.close_jobs();
  for (auto& m : measurers) m.join();
  std::size_t duplicates = 0;
  for (auto [handle, id] : pairs) {
    ASSERT_EQ(pool.is_duplicate(handle), plain.duplicate(id)) << handle;
    if (!plain.duplicate(id)) continue;
    ++duplicates;
    EXPECT_DOUBLE_EQ(pool.record(handle).similarity, plain.best(id)) << handle;
  }
  EXPECT_EQ(pool.duplicate_places(), duplicates);
  EXPECT_GT(duplicates, 100u);
  EXPECT_LT(duplicates, pairs.size());
  }
}

}  // namespace
}  // namespace halvo::code_scalability
