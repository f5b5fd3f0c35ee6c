// The analysis commands through the dispatcher: requests read or refused,
// the directory answer's shape, the project root.
#include <gtest/gtest.h>

#include "modularity_fixture.h"

namespace halvo::modularity {
namespace {

using testing::Commands;
using testing::default_config_json;
using testing::json;
using testing::Project;

// Runs the analysis commands on a small temporary project in which one source file imports
// another, and checks both the answers and the refusals. The base class registers the commands
// with a dispatcher and calls them by name, while the project member supplies the files and holds
// the working directory for as long as the fixture lives. A request that cannot be read is refused
// by the shell with an error text. One that is read but fails later comes back as an envelope with
// success false.
class AnalysisCommands : public ::testing::Test, public Commands {
 protected:
  // The working directory is src-vessa, while the sources lie beside it in src. The root "src" is
  // therefore found from the folder above, not from the working directory.
  AnalysisCommands() : project("src-vessa") {
    project.write("src/a.ts", "import { b } from './b';\n");
    project.write("src/b.ts", "export const b = 1;\n");
    // Lies under the analysed root but must not be counted: the directory run below reports two
    // files, not three.
    project.write("src/node_modules/c.ts", "");
  }
  Project project;
};

TEST_F(AnalysisCommands, DirectoryRunAnswersTheResultUnderDir) {
  auto e = envelope("analyze_modularity_dirs",
                    {{"request", {{"roots", {"src"}}, {"include_patterns", nullptr}, {"config", default_config_json()}}}});
  ASSERT_EQ(e["success"], true) << e;
  const auto& d = e["data"];
  std::vector<std::string> keys;
  for (auto& [k, v] : d.items()) keys.push_back(k);
  // This JSON type sorts its keys, so only their names can be checked here. The written order is
  // checked on the raw text below.
  EXPECT_EQ(keys, (std::vector<std::string>{"_dir", "analysis_time", "roots", "total_files"}));
  EXPECT_EQ(d["roots"], json::array({"src"}));
  // include_patterns is null in the call above and left out here; both are accepted.
  auto text = *invoke("analyze_modularity_dirs", {{"request", {{"roots", {"src"}}, {"config", default_config_json()}}}});
  EXPECT_TRUE(text.starts_with(R"({"success":true,"data":{"_dir":{"files":[{"path":)")) << text;
  EXPECT_NE(text.find(R"(,"roots":["src"],"total_files":2,"analysis_time":)"), std::string::npos);
  EXPECT_EQ(d["total_files"], 2);
  const auto& files = d["_dir"]["files"];
  ASSERT_EQ(files.size(), 2u);
  auto b = project.path("src/b.ts");
  for (const auto& f : files) {
    if (f["path"] == b) {
      EXPECT_EQ(f["dependents"], json::array({project.path("src/a.ts")}));
    }
  }
  EXPECT_EQ(d["_dir"]["metadata"]["version"], "2.0.0");
  EXPECT_EQ(d["_dir"]["metadata"]["config"], default_config_json());

  // A request may also be an array with its members by position, roots first. This one is
  // readable, so the unclosed pattern fails inside the envelope and is named in the error.
  auto bad = envelope("analyze_modularity_dirs",
                      {{"request", json::array({{"src"}, {"[x"}, nullptr, default_config_json()})}});
  EXPECT_EQ(bad["success"], false);
  EXPECT_NE(bad["error"].get<std::string>().find("[x"), std::string::npos);
}

TEST_F(AnalysisCommands, FileRunsOfBothCommandsAgree) {
  // gone.ts is never written. It must neither fail the run nor count: the total stays 2 and the
  // file is listed as skipped with its error.
  json request{{"files", {project.path("src/a.ts"), project.path("src/b.ts"), project.path("src/gone.ts")}},
               {"config", default_config_json()}};
  auto plain = envelope("analyze_modularity", {{"request", request}});
  auto cargo = envelope("analyze_modularity_with_cargo_modules", {{"request", request}});
  ASSERT_EQ(plain["success"], true) << plain;
  EXPECT_EQ(plain["data"]["files"], cargo["data"]["files"]);
  EXPECT_EQ(plain["data"]["summary"]["total_files"], 2);
  EXPECT_EQ(plain["data"]["skipped"], json::array({{{"path", project.path("src/gone.ts")}, {"error", "No such file or directory"}}}));
}

TEST_F(AnalysisCommands, MalformedRequestsAreRefused) {
  EXPECT_NE(refusal("analyze_modularity", {{"request", {{"files", {"a.ts"}}, {"config", nullptr}}}})
                .find("invalid args `request` for command `analyze_modularity`"),
            std::string::npos);
  EXPECT_NE(refusal("analyze_modularity", {{"request", {{"files", {1}}, {"config", default_config_json()}}}})
                .find("expected a string"),
            std::string::npos);
  EXPECT_NE(refusal("analyze_modularity_dirs", {{"request", {{"roots", "src"}, {"config", default_config_json()}}}})
                .find("invalid type"),
            std::string::npos);
  // Wrapping an empty array 200 times gives 201 levels. Such nesting has to end in an ordinary
  // refusal.
  json deep = json::array();
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  EXPECT_NE(refusal("analyze_modularity", {{"request", deep}}).find("invalid"), std::string::npos);
}

TEST_F(AnalysisCommands, ProjectRootIsTheWorkingDirectory) {
  auto e = envelope("get_modularity_project_root");
  // The answer is src-vessa itself, not the folder above it that holds package.json.
  EXPECT_EQ(e["data"], project.path("src-vessa"));
}

}  // namespace
}  // namespace halvo::modularity
