/*
 * Holds a fixed table of languages with the share of comment lines recommended for each, and
 * answers lookups from it. A name is lower-cased and matched against the table's keys, and a name
 * without a row gets a general standard of 12. The default configuration copies the same rows into
 * an editable list, which coverage lookups consult only when custom standards are switched on.
 * Nothing here changes after start-up, so calls need no order.
 */
#include "domains/admin/code_analysis/comment_density/services/documentation_standards.h"

#include <array>

#include "domains/admin/code_analysis/comment_density/services/directory_service.h"
#include "support/text/text.h"

namespace halvo::comment_density {
namespace {

// key1 and key2 are the lookup names, in lower case, and key2 is empty when there is no second
// one. language is the name handed out and is not searched.
struct Row {
  std::string_view key1, key2;
  std::string_view language;
  double coverage;
  std::string_view description;
  std::string_view reasoning;
};

// The size must equal the number of rows: a missing row would leave an element with an empty key1,
// which an empty language name would then match.
constexpr std::array<Row, 18> kStandards{{
    {"c", "", "C", 25, "Extensive documentation for low-level operations",
     "C's low-level nature and manual memory management need thorough documentation"},
    {"cpp", "c++", "C++", 20, "Detailed documentation for complex systems",
     "C++ complexity and memory management require extensive documentation"},
    {"rust", "", "Rust", 15, "Comprehensive documentation for safety-critical code",
     "Rust's ownership system and memory safety require detailed documentation"},
    {"typescript", "ts", "TypeScript", 12, "Good documentation for type-safe development",
     "TypeScript's type system reduces some documentation needs but complex logic still needs docs"},
    {"javascript", "js", "JavaScript", 15, "Comprehensive documentation for dynamic code",
     "JavaScript's dynamic nature requires more documentation for clarity"},
    {"jsx", "tsx", "React/JSX", 10, "Component and hook documentation",
     "React components benefit from clear documentation of props and behavior"},
    {"python", "py", "Python", 18, "Docstring-based documentation",
     "Python's emphasis on readability and docstrings requires good documentation"},
    {"java", "", "Java", 16, "Javadoc-style documentation",
     "Java's enterprise focus and Javadoc tradition require comprehensive docs"},
    {"go", "", "Go", 12, "Simple and clear documentation",
     "Go's simplicity reduces documentation needs but public APIs need good docs"},
    {"php", "", "PHP", 14, "Function and class documentation",
     "PHP's flexibility requires good documentation for maintainability"},
    {"json", "", "JSON", 0, "Self-documenting data format", "JSON is self-documenting, no additional comments needed"},
    {"yaml", "yml", "YAML", 5, "Minimal inline documentation",
     "YAML is mostly self-documenting but complex configs benefit from comments"},
    {"toml", "", "TOML", 3, "Minimal configuration documentation",
     "TOML is designed to be human-readable with minimal comments needed"},
    {"markdown", "md", "Markdown", 0, "Documentation format itself", "Markdown files are documentation themselves"},
    {"css", "", "CSS", 8, "Style organization and component documentation",
     "CSS benefits from comments explaining complex layouts and responsive design"},
    {"scss", "sass", "SCSS/Sass", 6, "Variable and mixin documentation",
     "SCSS variables and mixins need documentation for maintainability"},
    {"bash", "sh", "Bash/Shell", 20, "Script purpose and complex logic documentation",
     "Shell scripts often contain complex logic that needs clear documentation"},
    {"powershell", "ps1", "PowerShell", 18, "Script functionality and parameter documentation",
     "PowerShell scripts need clear documentation of parameters and behavior"},
}};

// Compares exactly, so the caller lower-cases first. Without the check for an empty key2, an empty
// name would match the "c" row and get 25.
const Row* find_row(std::string_view key) {
  for (const auto& row : kStandards)
    if (row.key1 == key || (!row.key2.empty() && row.key2 == key)) return &row;
  return nullptr;
}

// The caller picks the name: the row's own for a lookup, the key for the default list.
LanguageStandard standard_of(const Row& row, std::string_view language) {
  return LanguageStandard{std::string(language), row.coverage, std::string(row.description),
                          std::string(row.reasoning), true};
}

}  // namespace

LanguageStandard language_documentation_standard(std::string_view language) {
  // "TS" becomes "ts" and finds the row named "TypeScript", with 12. The row points into the
  // static table, so it outlives the lower-cased temporary.
  if (const Row* row = find_row(text::to_lower(language))) return standard_of(*row, row->language);
  return LanguageStandard{std::string(language), 12, "Standard documentation requirements",
                          "General best practices for code documentation", true};
}

AnalysisConfig default_analysis_config() {
  AnalysisConfig c;
  c.min_file_size = 100;
  c.include_extensions = comment_density_extensions();
  c.exclude_extensions = {"min.js", "bundle.js", "vendor.js"};
  c.comment_patterns = {"//", "/*", "*/", "#", "<!--", "-->"};
  std::vector<LanguageStandard> standards;
  // Each key must exist in kStandards, as the result of find_row is dereferenced unchecked. The
  // entries are named by key, "cpp" and not "C++", and that is the spelling a custom lookup has to
  // use.
  for (std::string_view key : {"rust", "cpp", "c", "typescript", "javascript", "jsx", "python", "java", "go", "php",
                               "css", "scss", "bash", "powershell", "json", "yaml", "toml", "markdown"})
    standards.push_back(standard_of(*find_row(key), key));
  c.language_standards = std::move(standards);
  c.custom_standards_enabled = false;
  return c;
}

double recommended_coverage_for(std::string_view language, const AnalysisConfig& config) {
  // An unset switch counts as off, and an unset list falls through to the built-in standard.
  if (config.custom_standards_enabled.value_or(false) && config.language_standards) {
    // A disabled entry is passed over, so a later enabled one of the same name can still decide.
    for (const auto& s : *config.language_standards)
      if (s.enabled && s.language == language) return s.recommended_coverage;
  }
  return language_documentation_standard(language).recommended_coverage;
}

}  // namespace halvo::comment_density
