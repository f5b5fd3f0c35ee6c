/*
 * Supplies the built-in analysis settings and takes the extension off a path in the form the
 * extension lists use. Both extension functions rest on one parser that keeps "no extension" apart
 * from "an empty one".
 */
#include "domains/admin/code_analysis/modularity/models/config.h"

#include <optional>

#include "support/text/text.h"

namespace halvo::modularity {

namespace {

// The text after the last dot of the file name, or none (see has_extension).
std::optional<std::string_view> raw_extension(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // Without the test for ".." its second dot would count as the start of an empty extension.
  if (name.empty() || name == "..") return std::nullopt;
  auto dot = name.rfind('.');
  // A leading dot alone makes no extension: ".gitignore" has none, while "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace

ModularityConfig default_modularity_config() {
  ModularityConfig c;
  // Filled by position, so the values must follow the field order of the structs in the header;
  // swapping two fields of the same type there would still compile.
  c.thresholds = {300, 200, 500, 10, 0.7, 0.3, 8.0, 6.0, 4.0};
  c.extensions.relevant = {"rs",   "ts",   "tsx",  "js",      "jsx",  "py",   "go",  "java",  "cpp",   "cs",   "rb",
                           "php",  "kt",   "scala", "swift",  "json", "yaml", "yml", "xml",   "html",  "htm",  "md",
                           "markdown", "toml", "ini", "cfg",  "css",  "scss", "sass", "less", "postcss", "sql", "psql",
                           "sh",   "bash", "zsh",  "fish",    "ps1",  "vue",  "svelte", "astro", "rsx", "jsx"};
  c.extensions.excluded = {"lock", "exe", "dll", "so",  "dylib", "a",   "o",   "obj", "class", "png",
                           "jpg",  "jpeg", "gif", "svg", "ico",   "mp4", "mp3", "wav", "zip",   "tar",
                           "gz",   "rar", "7z",  "log", "tmp",   "temp", "cache", "bak"};
  c.extensions.priority = {"rs", "ts", "tsx", "js", "jsx", "py", "go", "java", "cpp"};
  c.analysis = {50, true, true, true};
  // The weights add up to 1, which keeps a score built from parts between 0 and 1 at 10 or below.
  c.risk_weights = {0.25, 0.3, 0.25, 0.2};
  return c;
}

bool has_extension(std::string_view path) { return raw_extension(path).has_value(); }

std::string lowercase_extension(std::string_view path) {
  auto ext = raw_extension(path);
  // An extension that is not UTF-8 gives the same empty text as none at all, though has_extension
  // still answers true for it.
  if (!ext || !text::is_valid_utf8(*ext)) return {};
  return text::to_lower(*ext);
}

}  // namespace halvo::modularity

HALVO_JSON_RECORD_INSTANCE(halvo::modularity::Thresholds);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::ExtensionConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::AnalysisConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::RiskWeights);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::ModularityConfig);
