/*
 * Derives rough figures for a file from its path and raw text, without parsing the language. The
 * extension gives a language name, which in turn selects the complexity factor and, together with
 * the file name, the category, so detect_modularity_language comes before those two. Counting
 * works on plain text, so words inside strings and comments count as well. No function keeps state
 * between calls.
 */
#include "domains/admin/code_analysis/modularity/services/file_metrics.h"

#include <algorithm>
#include <array>
#include <utility>

#include "domains/admin/code_analysis/modularity/models/config.h"
#include "support/text/each_line.h"
#include "support/text/text.h"

namespace halvo::modularity {

namespace {

// Cuts at the last slash of either kind, so Windows paths work too; a path ending in a slash gives
// an empty name.
std::string_view file_name(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return name == ".." ? std::string_view{} : name;
}

double language_factor(std::string_view language) {
  static constexpr std::array<std::pair<std::string_view, double>, 25> factors{{
      {"cpp", 1.4},        {"java", 1.3},  {"rust", 1.2},  {"scala", 1.2},    {"csharp", 1.2},
      {"javascript", 1.1}, {"kotlin", 1.1}, {"python", 0.9}, {"ruby", 0.8},    {"sql", 0.8},
      {"shell", 0.7},      {"powershell", 0.7}, {"scss", 0.6}, {"sass", 0.6},  {"css", 0.5},
      {"html", 0.4},       {"xml", 0.3},   {"yaml", 0.2},  {"json", 0.1},     {"markdown", 0.1},
      {"typescript", 1.0}, {"go", 1.0},    {"php", 1.0},   {"swift", 1.0},    {"unknown", 1.0},
  }};
  for (const auto& [name, factor] : factors)
    if (name == language) return factor;
  // Languages without an entry, such as toml or rust_jsx, weigh the same as those listed with 1.0.
  return 1.0;
}

}  // namespace

// Hits do not overlap: "aa" occurs once in "aaa". `needle` must not be empty, or the search would
// never advance.
std::uint64_t count_occurrences(std::string_view text, std::string_view needle) {
  std::uint64_t n = 0;
  for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

std::string detect_modularity_language(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 45> table{{
      {"rs", "rust"},        {"rsx", "rust_jsx"},   {"ts", "typescript"}, {"tsx", "typescript"},
      {"js", "javascript"},  {"jsx", "javascript"}, {"py", "python"},     {"go", "go"},
      {"java", "java"},      {"cpp", "cpp"},        {"cxx", "cpp"},       {"cc", "cpp"},
      {"cs", "csharp"},      {"rb", "ruby"},        {"kt", "kotlin"},     {"php", "php"},
      {"scala", "scala"},    {"swift", "swift"},    {"json", "json"},     {"yaml", "yaml"},
      {"yml", "yaml"},       {"xml", "xml"},        {"html", "html"},     {"htm", "html"},
      {"md", "markdown"},    {"markdown", "markdown"}, {"toml", "toml"},  {"ini", "ini"},
      {"cfg", "cfg"},        {"css", "css"},        {"scss", "scss"},     {"sass", "sass"},
      {"less", "less"},      {"postcss", "postcss"}, {"sql", "sql"},      {"psql", "sql"},
      {"sh", "shell"},       {"bash", "shell"},     {"zsh", "shell"},     {"fish", "shell"},
      {"ps1", "powershell"}, {"vue", "vue"},        {"svelte", "svelte"}, {"astro", "astro"},
      {"", "unknown"},
  }};
  // The table holds lower-case extensions without the dot. An empty extension and an unlisted one
  // both end as "unknown".
  auto ext = lowercase_extension(path);
  for (const auto& [e, language] : table)
    if (e == ext) return std::string(language);
  return "unknown";
}

LineKinds count_line_kinds(std::string_view text) {
  // Tested only at the start of the trimmed line and for every language alike: `x = 1; // note` is
  // code, while `#include <a>` counts as a comment.
  static constexpr std::array<std::string_view, 8> markers{"//", "/*", "*", "#", "<!--", "--", "'", ";"};
  LineKinds k;
  text::each_line(text, [&](std::string_view line) {
    ++k.lines;
    auto t = text::trim(line);
    // Blank is tested first and each line takes one branch, so the three counts add up to `lines`.
    if (t.empty())
      ++k.blank;
    else if (std::any_of(markers.begin(), markers.end(), [&](std::string_view m) { return t.starts_with(m); }))
      ++k.comments;
    else
      ++k.code;
  });
  return k;
}

double count_complexity_keywords(std::string_view text, std::string_view language) {
  static constexpr std::array<std::string_view, 14> keywords{"if",    "else",  "for",   "while", "loop",
                                                             "match", "switch", "case", "try",   "catch",
                                                             "throw", "return", "break", "continue"};
  // Substring counts, not whole words: "else if" adds 2, and "notify" adds 1 for its "if".
  std::uint64_t sum = 0;
  for (auto k : keywords) sum += count_occurrences(text, k);
  // In Rust 10 hits give 12.0; 17 would give 20.4 and are capped at 20.0.
  return std::min(static_cast<double>(sum) * language_factor(language), 20.0);
}

// Languages without a branch, such as cpp, end as "Other". Only Rust and TypeScript also look at
// the file name.
std::string classify_module_path(std::string_view path, std::string_view language) {
  auto name = file_name(path);
  if (language == "go") return "Backend/Service";
  if (language == "rust")
    return name == "main.rs" || name == "mod.rs" || name == "lib.rs" ? "Backend/Core" : "Backend/Module";
  if (language == "java") return "Backend/Enterprise";
  if (language == "python") return "Backend/Script";
  if (language == "typescript") return name.ends_with(".tsx") ? "Frontend/Component" : "Frontend/Logic";
  if (language == "javascript") return "Frontend/Script";
  return "Other";
}

// Entries of `priority` must be lower case and without the dot, since the path's extension is
// lowered and then compared exactly.
bool is_priority_file(std::string_view path, const std::vector<std::string>& priority) {
  auto ext = lowercase_extension(path);
  return std::find(priority.begin(), priority.end(), ext) != priority.end();
}

}  // namespace halvo::modularity
