// The JSON layer's private namespace stays its own: outside src/support/json no file
// includes a header of its detail folder, names json::detail, or, where it opens the JSON
// namespace (a hand-written codec, a trait), reaches into detail:: unqualified. Such code
// goes through the layer's public headers instead (json.h, codec.h, errors.h, text_in.h,
// writer.h, value.h). Comments and string literals are not code and are not looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "testkit_paths.h"

namespace {

namespace fs = std::filesystem;

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments and string and character literals blanked out (line breaks kept,
// so that offsets still give the line).
std::string code_only(std::string_view s) {
  std::string out(s);
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.substr(i, 2) == "//") {
      const std::size_t end = std::min(s.find('\n', i), s.size());
      blank(i, end);
      i = end;
    } else if (s.substr(i, 2) == "/*") {
      const std::size_t close = s.find("*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? s.size() : close + 2;
      blank(i, end);
      i = end;
    } else if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !word_char(s[i - 1]))) {
      const std::size_t open = s.find('(', i + 2);
      if (open == std::string_view::npos) break;
      const std::string close = ")" + std::string(s.substr(i + 2, open - i - 2)) + "\"";
      const std::size_t at = s.find(close, open);
      const std::size_t end = at == std::string_view::npos ? s.size() : at + close.size();
      blank(i, end);
      i = end;
    } else if (s[i] == '"' || (s[i] == '\'' && (i == 0 || !word_char(s[i - 1])))) {
      const char quote = s[i];
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != quote && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      blank(i, j + 1);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

std::size_t line_of(std::string_view text, std::size_t at) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// "path:line: what" for each way the file reaches into the layer's private part.
std::vector<std::string> reaches_into_detail(const std::string& rel, const std::string& text) {
  std::vector<std::string> found;
  auto note = [&](std::size_t at, std::string_view what) {
    found.push_back(rel + ":" + std::to_string(line_of(text, at)) + ": " + std::string(what));
  };
  const std::string include = "support/json/" + std::string("detail/");
  for (std::size_t at = text.find(include); at != std::string::npos; at = text.find(include, at + 1)) {
    const std::size_t start = text.rfind('\n', at) + 1;  // npos + 1 == 0 on the first line
    std::string_view head(text.data() + start, at - start);
    head.remove_prefix(std::min(head.find_first_not_of(" \t"), head.size()));
    if (head.starts_with("#") && head.find("include") != std::string_view::npos) note(at, "includes a detail header");
  }
  const std::string code = code_only(text);
  const std::string qualified = "json::" + std::string("detail");
  for (std::size_t at = code.find(qualified); at != std::string::npos; at = code.find(qualified, at + 1))
    note(at, "names json::detail");
  const bool opens_json =
      code.find("namespace halvo::json") != std::string::npos || code.find("halvo::json::") != std::string::npos;
  if (!opens_json) return found;
  const std::string bare = "detail" + std::string("::");
  for (std::size_t at = code.find(bare); at != std::string::npos; at = code.find(bare, at + 1)) {
    const bool unqualified = at == 0 || (!word_char(code[at - 1]) && code[at - 1] != ':');
    if (unqualified) note(at, "uses detail:: where the JSON namespace is open");
  }
  return found;
}

TEST(JsonPrivateDetail, TheFinderSeesEachWayIn) {
  struct Case {
    const char* text;
    std::size_t hits;
  };
  const Case cases[] = {
      {"#include \"support/json/detail/codec.h\"\n", 1},
      {"int x;\n#include \"support/json/detail/record.h\"\n", 1},
      {"auto n = halvo::json::detail::RecordCodec<T>::N;\n", 1},
      {"namespace halvo::json {\nstatic detail::Res<T> read(const detail::ValueIn&);\n}\n", 2},
      {"struct halvo::json::Codec<X> { void w() { detail::append_string(o, s); } };\n", 1},
      // Not code, or another namespace's own detail.
      {"// json::detail::Res was here\n/* #include \"support/json/detail/codec.h\" */\n", 0},
      {"auto s = \"json::detail\"; auto r = R\"(json::detail)\";\n", 0},
      {"auto x = halvo::json::Value(); f(halvo::kanban::detail::deadline_field<T>());\n", 0},
      {"namespace halvo::glob { auto& r = detail::no_expression(); }\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(reaches_into_detail("x.cpp", c.text).size(), c.hits) << c.text;
  EXPECT_EQ(reaches_into_detail("x.cpp", "int a;\n\nauto b = json::detail::c;\n"),
            std::vector<std::string>{"x.cpp:3: names json::detail"});
}

TEST(JsonPrivateDetail, NoFileOutsideTheLayerReachesIntoIt) {
  const fs::path root = HALVO_SOURCE_DIR;
  std::vector<std::string> found;
  std::size_t files = 0;
  for (const char* dir : {"src", "tests", "fuzz", "bench", "tools"}) {
    if (!fs::is_directory(root / dir)) continue;
    for (auto it = fs::recursive_directory_iterator(root / dir); it != fs::recursive_directory_iterator(); ++it) {
      const auto& entry = *it;
      if (entry.is_directory() && entry.path().filename() == "node_modules") it.disable_recursion_pending();
      if (!entry.is_regular_file()) continue;
      const auto ext = entry.path().extension();
      if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".cc") continue;
      const std::string rel = entry.path().lexically_relative(root).generic_string();
      if (rel.starts_with("src/support/json/")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      ++files;
      for (auto& f : reaches_into_detail(rel, text)) found.push_back(std::move(f));
    }
  }
  EXPECT_GT(files, 100u) << "the sources were not found under " << root;
  std::string list;
  for (const auto& f : found) list += f + "\n";
  EXPECT_TRUE(found.empty()) << list;
}

}  // namespace
