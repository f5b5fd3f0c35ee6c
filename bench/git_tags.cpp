// Tag listing of a repository with 500 tags whose origin is a local bare
// repository: one local listing, a fetch, a second listing and the remote's
// tag references.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "domains/admin/git/tags/core/git_operations.h"
#include "platform/process/process.h"
#include "testkit/temp.h"

namespace {

namespace fs = std::filesystem;
using namespace halvo;

// Throws on both kinds of failure, a runner that gives no result (its error text) and a command
// that ran without success (its stderr), so no timing starts on a half-built repository.
void must(const process::Command& c) {
  auto r = process::system_runner().run(c);
  if (!r || !r->success()) throw std::runtime_error("setup failed: " + (r ? r->err : r.error().text()));
}

struct TaggedRepository {
  test::TempDir dir{"halvo-bench-tags"};
  // Declared after dir because members are initialised in that order and this path is built from
  // dir.
  fs::path work = dir.path() / "work";
  TaggedRepository(int tags) {
    fs::create_directories(work);
    // A single git update-ref --stdin creates all the tags, which spares one git process per tag.
    // The {} in the loop bound takes the tag count, and v1 up to v500 all point at the one commit.
    auto script = fmt::format(
        "set -e; export GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=b GIT_AUTHOR_EMAIL=b@x GIT_COMMITTER_NAME=b "
        "GIT_COMMITTER_EMAIL=b@x; git init -q --bare -b main ../origin.git; git init -q -b main; "
        "git remote add origin ../origin.git; echo x > f; git add f; git commit -q -m one; "
        "sha=$(git rev-parse HEAD); i=1; while [ $i -le {} ]; do echo \"create refs/tags/v$i $sha\"; i=$((i+1)); "
        "done | git update-ref --stdin; git push -q origin main --tags",
        tags);
    auto c = process::shell_command(script);
    c.cwd = work;
    must(c);
  }
};

void BM_ListTags500(benchmark::State& state) {
  // Static, so the repository is built once even when the library calls this function again with
  // more iterations.
  static TaggedRepository repo(500);
  tags::TagManagerConfig config;
  config.repository_path = repo.work.string();
  for (auto _ : state) {
    auto tags = tags::list_git_tags(config);
    if (!tags || tags->size() != 500) state.SkipWithError("wrong tag count");
    benchmark::DoNotOptimize(tags);
  }
}
BENCHMARK(BM_ListTags500)->Unit(benchmark::kMillisecond);

}  // namespace
