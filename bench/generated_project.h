#pragma once
// The generated project the analysis benchmarks walk: the markers at the top
// and `folders` folders of 100 files below src (TypeScript, JavaScript,
// Python) and src-vessa (Rust, every fourth folder), 20 to 40 lines each with
// line comments, block comments and strings.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace halvo::bench {

inline constexpr int kFilesPerFolder = 100;

inline void write_generated_project(const std::filesystem::path& dir, int folders) {
  namespace fs = std::filesystem;
  std::ofstream(dir / "package.json") << "{}\n";
  const char* kinds[] = {"ts", "js", "py", "rs"};
  for (int f = 0; f < folders; ++f) {
    bool rust = f % 4 == 3;
    fs::path folder = dir / (rust ? "src-vessa/src" : "src") / fmt::format("m{}", f);
    fs::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::string ext = rust ? "rs" : kinds[(f + i) % 3];
      std::string body;
      bool hash = ext == "py";
      body += hash ? "# module\n" : "/**\n * Module.\n */\n";
      for (int k = 0; k < 20 + i % 20; ++k) {
        if (k % 5 == 0) body += hash ? "# note\n" : "// note\n";
        body += fmt::format("value_{} = \"text // {}\"\n", k, k);
      }
      std::ofstream(folder / fmt::format("f{}.{}", i, ext)) << body;
    }
  }
}

}  // namespace halvo::bench
