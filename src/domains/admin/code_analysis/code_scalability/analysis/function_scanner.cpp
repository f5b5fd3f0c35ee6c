#include "domains/admin/code_analysis/code_scalability/analysis/function_scanner.h"

#include <optional>

#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"
#include "support/regex.h"

namespace halvo::code_scalability {
namespace {

constexpr std::size_t kMaxBodyChars = 10000;
constexpr std::size_t kMaxSearchedBody = 5000;
constexpr std::size_t kKeptBodies = 64;

// After the parameter list anything up to the opening brace but a ";" (a
// declaration without body); "[u8; 4]" style array types may hold one.
const regex::Regex& signature() {
  static const regex::Regex re =
      regex::Regex::must(R"(fn\s+(\w+)\s*\([^)]*\)\s*(?:->)?\s*(?:[^{;\[]|\[[^\]]*\])*\{)");
  return re;
}

// From `start`, through the brace that brings the depth back to 0, within the
// first kMaxBodyChars characters.
std::optional<std::string_view> body_from(std::string_view text, std::size_t start) {
  int depth = 0;
  bool opened = false;
  std::size_t chars = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: same character
    if (++chars > kMaxBodyChars) return std::nullopt;
    if (c == '{') {
      ++depth;
      opened = true;
    } else if (c == '}') {
      --depth;
      if (depth == 0 && opened) return text.substr(start, i + 1 - start);
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<FoundFunction> scan_functions(std::string_view text) {
  std::vector<FoundFunction> out;
  std::size_t counted_to = 0;
  std::uint64_t line = 1;
  for (const auto& m : signature().find_all(text)) {
    auto body = body_from(text, m.start());
    if (!body) continue;
    for (; counted_to < m.start(); ++counted_to)
      if (text[counted_to] == '\n') ++line;
    out.push_back(FoundFunction{.name = m.get(1), .offset = m.start(), .line = line, .body = std::string(*body)});
  }
  return out;
}

DuplicateFunction duplicate_record(const FoundFunction& f, std::string_view file_path, double similarity) {
  return duplicate_record(f.name, f.line, f.body, file_path, similarity);
}

// Each text is copied once, straight into its place in the record.
DuplicateFunction duplicate_record(std::string_view name, std::uint64_t line, std::string_view body,
                                   std::string_view file_path, double similarity) {
  DuplicateFunction d{.name = std::string(name),
                      .signature = std::string(name),
                      .similarity = similarity,
                      .suggested_refactoring = std::string(kSuggestedRefactoring)};
  d.locations.push_back(FunctionLocation{.file_path = std::string(file_path),
                                         .line = line,
                                         .column = 1,
                                         .content = std::string(body),
                                         .length = body.size()});
  return d;
}

bool comparable_lengths(std::size_t a, std::size_t b) {
  if (a > kMaxSearchedBody || b > kMaxSearchedBody) return false;
  const std::size_t longest = std::max(a, b);
  if (longest == 0) return true;
  const double gap = static_cast<double>(a > b ? a - b : b - a);
  return gap / static_cast<double>(longest) <= 0.3;
}

std::vector<DuplicateFunction> find_duplicate_functions(const time::Clock& clock, std::string_view text,
                                                        std::string_view file_path, double threshold,
                                                        std::chrono::milliseconds budget) {
  return find_duplicate_functions(clock, scan_functions(text), file_path, threshold, budget);
}

std::vector<DuplicateFunction> find_duplicate_functions(const time::Clock& clock,
                                                        const std::vector<FoundFunction>& found,
                                                        std::string_view file_path, double threshold,
                                                        std::chrono::milliseconds budget, PairMeasure measure) {
  const auto started = clock.monotonic();
  std::vector<const FoundFunction*> functions;
  functions.reserve(found.size());
  for (const auto& f : found)
    if (f.body.size() <= kMaxSearchedBody) functions.push_back(&f);
  std::vector<DuplicateFunction> out;
  if (functions.size() < 2) return out;
  // Each body takes part in many pairs: what they need of it is found once. For files
  // of usual size the room is the thread's own and kept from file to file; a file of
  // very many functions gets its own, given back when its search ends.
  thread_local std::vector<ComparedText> kept;
  std::vector<ComparedText> own;
  std::vector<ComparedText>& bodies = functions.size() <= kKeptBodies ? kept : own;
  if (bodies.size() < functions.size()) bodies.resize(functions.size());
  for (std::size_t i = 0; i < functions.size(); ++i) bodies[i].reset(functions[i]->body);
  for (std::size_t i = 0; i < functions.size(); ++i) {
    for (std::size_t j = i + 1; j < functions.size(); ++j) {
      if (clock.monotonic() - started > budget) return out;
      if (!comparable_lengths(functions[i]->body.size(), functions[j]->body.size())) continue;
      const double s = pair_similarity(bodies[i], bodies[j], threshold, measure);
      if (s < threshold) continue;
      out.push_back(duplicate_record(*functions[i], file_path, s));
    }
  }
  return out;
}

}  // namespace halvo::code_scalability
