// The function scanner, the duplicate search within a file and the pattern detectors.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/function_scanner.h"
#include "domains/admin/code_analysis/code_scalability/analysis/pattern_detectors.h"
#include "testkit/outside.h"

namespace halvo::code_scalability {
namespace {

// The test kit's clock, which stands still: no budget runs out.
const time::Clock& scan_clock() { return halvo::test::outside().time(); }

TEST(FunctionScannerTest, OneLineFunctionWithAndWithoutReturnType) {
  auto found = scan_functions("fn a() -> u8 { 1 }");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "a");
  EXPECT_EQ(found[0].line, 1u);
  EXPECT_EQ(found[0].body, "fn a() -> u8 { 1 }");
  auto rec = duplicate_record(found[0], "src/x.rs", 1.0);
  EXPECT_EQ(rec.signature, "a");
  ASSERT_EQ(rec.locations.size(), 1u);
  EXPECT_EQ(rec.locations[0].length, 18u);
  EXPECT_EQ(rec.locations[0].column, 1u);
  EXPECT_EQ(rec.suggested_refactoring, "Consider extracting common functionality");

  found = scan_functions("fn a() {}");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].body, "fn a() {}");
}

TEST(FunctionScannerTest, EachFunctionKeepsItsOwnPlace) {
  const std::string text =
      "impl A {\n    fn new() -> Self { A {} }\n}\nimpl B {\n    fn new() -> Self {\n        B { x: 1 }\n    }\n}\n"
      "fn spread(\n    a: u8,\n    b: u8,\n) -> u8 { a + b }\n";
  auto found = scan_functions(text);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].line, 2u);
  EXPECT_EQ(found[0].body, "fn new() -> Self { A {} }");
  EXPECT_EQ(found[1].line, 5u);
  EXPECT_EQ(found[1].body, "fn new() -> Self {\n        B { x: 1 }\n    }");
  EXPECT_EQ(found[2].name, "spread");
  EXPECT_EQ(found[2].line, 9u);  // where its "fn" stands, though the parameters span lines
}

TEST(FunctionScannerTest, DeclarationsAndUnclosedBodies) {
  // A declaration without body does not swallow the next function.
  auto found = scan_functions("trait T {\n  fn a(&self) -> u8;\n  fn b(&self) -> [u8; 2] { [1, 2] }\n}\n");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "b");
  EXPECT_EQ(found[0].line, 3u);

  // The closing brace must lie within 10000 characters of the "fn".
  const std::string head = "fn long() -> u8 {";
  std::string fits = head + std::string(10000 - head.size() - 1, ' ') + "}";
  EXPECT_EQ(scan_functions(fits).size(), 1u);
  EXPECT_TRUE(scan_functions(head + std::string(10000 - head.size(), ' ') + "}").empty());
  EXPECT_TRUE(scan_functions("fn open() -> u8 { 1").empty());
}

TEST(DuplicateSearchTest, PairsWithinOneFile) {
  const std::string text =
      "fn same() -> u8 { 1 }\nfn same() -> u8 { 1 }\nfn same() -> u8 { 1 }\nfn other() -> String { "
      "String::from(\"completely different and much longer\") }\n";
  auto dups = find_duplicate_functions(scan_clock(), text, "a.rs", 1.0);
  ASSERT_EQ(dups.size(), 3u);  // pairs 1-2, 1-3, 2-3
  EXPECT_EQ(dups[0].locations[0].line, 1u);
  EXPECT_EQ(dups[1].locations[0].line, 1u);
  EXPECT_EQ(dups[2].locations[0].line, 2u);  // the pair's first function, at its own line
  for (const auto& d : dups) EXPECT_DOUBLE_EQ(d.similarity, 1.0);

  EXPECT_TRUE(find_duplicate_functions(scan_clock(), "fn a() -> u8 { 1 }", "a.rs", 0.0).empty());  // one function
  // kitten/mitten-like bodies: reported at 0.8 but not at 0.9.
  const std::string near = "fn k() { kitten }\nfn m() { mitten }\n";
  EXPECT_EQ(find_duplicate_functions(scan_clock(), near, "a.rs", 0.8).size(), 1u);
  EXPECT_TRUE(find_duplicate_functions(scan_clock(), near, "a.rs", 0.95).empty());
}

// A clock whose monotonic time moves on by a second at every reading.
class TickingClock final : public time::Clock {
 public:
  time::Instant now() const override { return time::Instant{}; }
  std::chrono::steady_clock::time_point monotonic() const override {
    return std::chrono::steady_clock::time_point(std::chrono::seconds(++ticks_));
  }
  time::Zone local_zone() const override { return time::Zone::utc(); }

 private:
  mutable std::atomic<std::int64_t> ticks_{0};
};

// The search's budget is spent on the clock it is handed: started at the first reading,
// the first pair is looked at one second in, the second two seconds in, past 1.5 s.
TEST(DuplicateSearchTest, StopsOnceItsBudgetIsSpentOnTheClockHanded) {
  const std::string text = "fn same() -> u8 { 1 }\nfn same() -> u8 { 1 }\nfn same() -> u8 { 1 }\n";
  const TickingClock ticking;
  EXPECT_EQ(find_duplicate_functions(ticking, text, "a.rs", 1.0, std::chrono::milliseconds(1500)).size(), 1u);
  EXPECT_EQ(find_duplicate_functions(scan_clock(), text, "a.rs", 1.0, std::chrono::milliseconds(1500)).size(), 3u);
}

// A file of many functions alike in shape, a few thousand pairs near the threshold, one
// body with non-ASCII text among them: the bounded measure finds the records the full
// one does, in the same order and with the same similarities, also after a file of few
// functions has been searched on the same thread (whose room is kept and reused).
TEST(DuplicateSearchTest, BoundedAndFullMeasuresAgreeOnALargeFile) {
  std::string text;
  for (int i = 0; i < 90; ++i) {
    text += "fn f" + std::to_string(i) + "(input: &[u32]) -> u32 {\n";
    for (int s = 0; s < 3 + i % 5; ++s)
      text += "    let v" + std::to_string(s) + " = input.get(" + std::to_string(s) + ").unwrap_or(" +
              std::to_string((i * (s + 3)) % 97) + ");\n";
    if (i == 40) text += "    // Größe\n";
    text += "    v0\n}\n";
  }
  const auto functions = scan_functions(text);
  ASSERT_EQ(functions.size(), 90u);
  const auto small = scan_functions("fn a() { kitten }\nfn b() { mitten }\n");
  for (double threshold : {0.7, 0.8, 0.9}) {
    EXPECT_EQ(find_duplicate_functions(scan_clock(), small, "s.rs", threshold, kDuplicateSearchBudget, PairMeasure::bounded).size(),
              threshold <= 0.8 ? 1u : 0u);
    const auto bounded = find_duplicate_functions(scan_clock(), functions, "a.rs", threshold, std::chrono::minutes(1));
    const auto full =
        find_duplicate_functions(scan_clock(), functions, "a.rs", threshold, std::chrono::minutes(1), PairMeasure::full);
    ASSERT_EQ(bounded.size(), full.size()) << threshold;
    EXPECT_GT(full.size(), 100u) << threshold;
    for (std::size_t k = 0; k < full.size(); ++k) {
      EXPECT_EQ(bounded[k].locations[0].line, full[k].locations[0].line) << k;
      EXPECT_EQ(bounded[k].similarity, full[k].similarity) << k;
    }
  }
}

TEST(PatternDetectorTest, ControlFlowAndErrorAsync) {
  auto cf = detect_control_flow_patterns("match x {}", "p.rs");
  ASSERT_EQ(cf.size(), 1u);
  EXPECT_EQ(cf[0].pattern_type, "match_pattern");
  EXPECT_DOUBLE_EQ(cf[0].similarity, 0.9);
  EXPECT_EQ(cf[0].locations[0].content, "match pattern");
  EXPECT_TRUE(detect_control_flow_patterns("if let Some(x) = y {}", "p.rs").empty());
  cf = detect_control_flow_patterns("if let Some(x) = y {} else {} match", "p.rs");
  ASSERT_EQ(cf.size(), 2u);
  EXPECT_EQ(cf[0].pattern_type, "if_let_pattern");

  auto ea = detect_error_async_patterns("async fn f() -> Option<u8>", "p.rs");
  ASSERT_EQ(ea.size(), 2u);
  EXPECT_EQ(ea[0].pattern_type, "error_handling");
  EXPECT_DOUBLE_EQ(ea[0].similarity, 0.7);
  EXPECT_EQ(ea[1].pattern_type, "async_pattern");
  EXPECT_EQ(ea[1].locations[0].file_path, "p.rs");
  EXPECT_TRUE(detect_error_async_patterns("result<u8>", "p.rs").empty());
}

TEST(PatternDetectorTest, LongFunctionsAndNesting) {
  auto body = [](int n) {
    std::string s = "fn a() {\n";
    for (int i = 0; i < n; ++i) s += "x\n";
    return s;
  };
  EXPECT_TRUE(detect_long_functions(body(50)).empty());
  EXPECT_EQ(detect_long_functions(body(51)), std::vector<std::string>{"Long function detected at line 1"});
  EXPECT_EQ(detect_long_functions("x\n" + body(51) + "fn b() {}\n"),
            std::vector<std::string>{"Long function detected at line 2"});

  EXPECT_TRUE(detect_long_functions("{\n{\n{\n{\n{\n").empty());
  EXPECT_EQ(detect_long_functions("{\n{\n{\n{\n{\n{ {\n"), std::vector<std::string>{"Deep nesting detected (6 levels)"});
}

}  // namespace
}  // namespace halvo::code_scalability
