/*
 * Checks the branch domain's plain data without a repository: the table of branch types, the
 * mapping from git's two-letter status codes to a status and an icon, the JSON text of the
 * records, and the text and kind of the errors. Expected values are written out in full, so a
 * changed key order, wording or emoji byte fails a comparison. The tests share no state and need
 * no order.
 */
#include <gtest/gtest.h>

#include "domains/admin/git/branch/models/branch_records.h"

namespace halvo::branch {
namespace {

TEST(BranchTypes, TenFixedEntriesInTableOrder) {
  auto types = default_branch_types();
  // ASSERT rather than EXPECT, because the lines below index up to entry 8 and would read past a
  // shorter table.
  ASSERT_EQ(types.size(), 10u);
  EXPECT_EQ(types.front().key, "feature");
  EXPECT_EQ(types.back().key, "release");
  EXPECT_EQ(types[8].emoji, "\xE2\x99\xBB\xEF\xB8\x8F");  // U+267B U+FE0F
  EXPECT_EQ(types[5].emoji, "\xE2\x9A\xA1");              // U+26A1
  EXPECT_EQ(json::to_text(types[0]),
            R"({"key":"feature","name":"Feature","emoji":"✨","description":"Neues Feature"})");
}

TEST(StatusCodes, ClassifiedByTheFirstLetterThenTheSecond) {
  using S = FileChangeStatus;
  // A first letter other than a blank decides: "MD" is Modified although the file is also deleted
  // in the working tree. With a blank first, the second letter decides, so " D" is Deleted.
  // Unknown, empty and conflict codes ("X", "", "UU") fall back to Modified.
  const std::vector<std::pair<std::string, S>> cases{
      {"??", S::Untracked}, {"A ", S::Added},    {" M", S::Modified}, {" D", S::Deleted}, {"R ", S::Renamed},
      {"MD", S::Modified},  {"T ", S::Modified}, {" T", S::Modified}, {"", S::Modified},  {"D", S::Deleted},
      {"X", S::Modified},   {" A", S::Added},    {"UU", S::Modified}};
  for (const auto& [code, status] : cases) EXPECT_EQ(classify_status_code(code), status) << "'" << code << "'";
  EXPECT_EQ(file_change("a", "??").status_icon, "❓");
  EXPECT_EQ(file_change("a", "R ").status_icon, "🔄");
  EXPECT_EQ(status_icon_for(S::Deleted), "\xF0\x9F\x97\x91\xEF\xB8\x8F");
  EXPECT_EQ(status_icon_for(S::Staged), "✅");
}

TEST(BranchRecords, WrittenWithTheirKeysInOrder) {
  BranchStatus clean{"main", {"main", "dev"}, false, {}, AheadBehind{2, 1}};
  EXPECT_EQ(json::to_text(clean),
            R"({"current_branch":"main","local_branches":["main","dev"],"has_uncommitted_changes":false,)"
            R"("uncommitted_files":[],"ahead_behind":{"ahead":2,"behind":1}})");
  // Without ahead and behind counts the key stays in the text as null instead of being left out.
  BranchStatus dirty{"dev", {}, true, {file_change("a", "R ")}, std::nullopt};
  EXPECT_EQ(json::to_text(dirty),
            R"({"current_branch":"dev","local_branches":[],"has_uncommitted_changes":true,)"
            R"("uncommitted_files":[{"path":"a","status":"Renamed","status_icon":"🔄"}],"ahead_behind":null})");
  EXPECT_EQ(json::to_text(BranchInfo{"dev", false, true, false}),
            R"({"name":"dev","is_remote":false,"is_current":true,"has_unmerged_changes":false})");
}

TEST(BranchErrors, DisplayTextsAndKinds) {
  using K = ErrorKind;
  // An empty conflict list drops the colon as well. The two "IO-Fehler" texts differ only in their
  // kind, so a caller has to tell them apart by kind().
  const std::vector<std::pair<Error, std::pair<K, std::string>>> cases{
      {branch_error::git("boom"), {K::ToolFailed, "Git-Befehl fehlgeschlagen: boom"}},
      {branch_error::git("late", K::TimedOut), {K::TimedOut, "Git-Befehl fehlgeschlagen: late"}},
      {branch_error::already_exists("feature/x"), {K::AlreadyExists, "Branch existiert bereits: feature/x"}},
      {branch_error::not_found("x"), {K::NotFound, "Branch nicht gefunden: x"}},
      {branch_error::cannot_delete_current("main"),
       {K::FailedPrecondition, "Aktueller Branch kann nicht gelöscht werden: main"}},
      {branch_error::uncommitted_changes(), {K::FailedPrecondition, "Branch enthält uncommitted Changes"}},
      {branch_error::merge_conflict(""), {K::FailedPrecondition, "Merge-Konflikt aufgetreten"}},
      {branch_error::merge_conflict("a.txt, b.txt"), {K::FailedPrecondition, "Merge-Konflikt aufgetreten: a.txt, b.txt"}},
      {branch_error::invalid_name("-x"), {K::InvalidArgument, "Ungültiger Branch-Name: -x"}},
      {branch_error::not_a_repository(), {K::NotFound, "Kein Git-Repository"}},
      {branch_error::io("not found"), {K::Io, "IO-Fehler: not found"}},
      {branch_error::no_repository("no repository"), {K::NotFound, "IO-Fehler: no repository"}},
  };
  for (const auto& [error, expected] : cases) {
    EXPECT_EQ(error.text(), expected.second);
    EXPECT_EQ(error.kind(), expected.first) << expected.second;
  }
}

}  // namespace
}  // namespace halvo::branch
