// Reading and writing the comment-density records.
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/comment_density/models/analysis_error.h"
#include "domains/admin/code_analysis/comment_density/models/requests.h"
#include "domains/admin/code_analysis/comment_density/models/results.h"
#include "domains/admin/code_analysis/comment_density/services/density_metadata.h"
#include "domains/admin/code_analysis/comment_density/services/documentation_standards.h"
#include "support/json/json.h"
#include "testkit/result_matchers.h"

namespace halvo::comment_density {
namespace {

// Holds the four fields a config cannot do without and leaves out language_standards and
// custom_standards_enabled, so reading it shows that those two may be missing.
constexpr std::string_view kConfig =
    R"({"min_file_size":1,"include_extensions":[],"exclude_extensions":[],"comment_patterns":[]})";

// The extra text goes in just before the closing brace, so it must be empty or begin with a comma,
// as in `,"config":null`.
std::string dir_request(std::string_view extra) {
  return R"({"roots":[],"include_patterns":[],"exclude_patterns":[],"use_defaults":true,"include_details":false)" +
         std::string(extra) + "}";
}

// Parses first and reads the record second, so the returned message is the record reader's and not
// a syntax error. The text must be well-formed JSON, because v is dereferenced whatever the first
// check finds. A read that unexpectedly works is reported with its text and gives "", so error()
// is not called on a value.
template <class T>
std::string read_error(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v);
  auto r = json::from_value<T>(*v);
  EXPECT_FALSE(r) << text;
  return r ? "" : r.error().text();
}

TEST(DensityRecords, RequestsReadTheirOptionalAndRequiredFields) {
  auto plain = json::from_text<DirectoryAnalysisRequest>(dir_request(""));
  ASSERT_THAT(plain, IsOk());
  EXPECT_FALSE(plain->config);
  // An optional field given as null reads the same as one left out, and a key the record does not
  // know, here with a list as its value, is passed over.
  auto null_config = json::from_text<DirectoryAnalysisRequest>(dir_request(R"(,"config":null,"front_end_flag":[1])"));
  ASSERT_THAT(null_config, IsOk());
  EXPECT_FALSE(null_config->config);
  auto with = json::from_text<DirectoryAnalysisRequest>(dir_request(",\"config\":" + std::string(kConfig)));
  ASSERT_THAT(with, IsOk());
  EXPECT_EQ(with->config->min_file_size, 1u);
  EXPECT_FALSE(with->config->language_standards);
  EXPECT_FALSE(with->config->custom_standards_enabled);

  // use_defaults has no fallback value, unlike config, which this text also leaves out without
  // complaint.
  EXPECT_EQ(read_error<DirectoryAnalysisRequest>(
                R"({"roots":[],"include_patterns":["a"],"exclude_patterns":["b"],"include_details":false})"),
            "missing field `use_defaults`");
  // The same key follows another rule in this request: config is required here, so null is a wrong
  // type instead of an absent value, and a missing key has its own message.
  EXPECT_EQ(read_error<AnalysisRequest>(R"({"file_paths":[],"config":null,"include_details":true})"),
            "invalid type: null, expected struct AnalysisConfig");
  EXPECT_EQ(read_error<AnalysisRequest>(R"({"file_paths":[],"include_details":true})"), "missing field `config`");
  // The two bad numbers fail differently. -1 is an integer out of range, an invalid value, while
  // 1.5 is not an integer at all, an invalid type.
  EXPECT_EQ(read_error<AnalysisConfig>(
                R"({"min_file_size":-1,"include_extensions":[],"exclude_extensions":[],"comment_patterns":[]})"),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(read_error<AnalysisConfig>(
                R"({"min_file_size":1.5,"include_extensions":[],"exclude_extensions":[],"comment_patterns":[]})"),
            "invalid type: floating point `1.5`, expected u64");
  // The positional form of a nested record holds every field.
  auto positional =
      json::from_text<AnalysisRequest>(R"({"file_paths":["a"],"config":[5,[],[],[],null,true],"include_details":false})");
  ASSERT_THAT(positional, IsOk());
  // The list is matched by position: 5 lands in min_file_size, and the closing true in
  // custom_standards_enabled.
  EXPECT_EQ(positional->config.min_file_size, 5u);
  EXPECT_EQ(positional->config.custom_standards_enabled, true);
  // Four entries are too few, even though the two left out are optional when the config is written
  // with keys.
  EXPECT_FALSE(json::from_text<AnalysisRequest>(R"({"file_paths":["a"],"config":[5,[],[],[]],"include_details":false})"));
}

TEST(DensityRecords, StatusForms) {
  // An empty status means the text must be refused, and written is then not looked at. Where the
  // read works, written is what the status turns back into, which may differ from text:
  // {"Success":null} comes back as plain "Success".
  struct Case {
    const char* text;
    std::optional<AnalysisStatus> status;
    const char* written;
  } cases[] = {
      {R"("Success")", AnalysisStatus::success(), R"("Success")"},
      {R"({"Success":null})", AnalysisStatus::success(), R"("Success")"},
      {R"({"Skipped":"File too small"})", AnalysisStatus::skipped("File too small"), R"({"Skipped":"File too small"})"},
      {R"({"Error":"IO error: x"})", AnalysisStatus::error("IO error: x"), R"({"Error":"IO error: x"})"},
      {R"("Skipped")", std::nullopt, ""},
      {R"({"Error":"a","Skipped":"b"})", std::nullopt, ""},
      {R"({})", std::nullopt, ""},
      {R"({"Done":"x"})", std::nullopt, ""},
      {R"({"Error":null})", std::nullopt, ""},
      {R"(3)", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<AnalysisStatus>(c.text);
    // Stops the test on a mismatch, because the lines below dereference both r and c.status.
    ASSERT_EQ(r.has_value(), c.status.has_value()) << c.text;
    if (r) {
      EXPECT_EQ(*r, *c.status) << c.text;
      EXPECT_EQ(json::to_text(*r), c.written);
    }
  }
  EXPECT_TRUE(json::from_text<AnalysisStatus>(R"({"Error":"a","Skipped":"b"})")
                  .error().text()
                  .starts_with("invalid value: map, expected map with a single key"));
  EXPECT_EQ(display_text(AnalysisStatus::skipped("too small")), "Skipped: too small");
  EXPECT_EQ(display_text(AnalysisStatus::error("x")), "Error: x");
}

// There are two ways to the same text, the direct writer and the detour through a JSON value. They
// must agree byte for byte, so a change to the escaping in one has to be matched in the other.
TEST(DensityRecords, StatusWrittenStraightIsTheTextOfItsValue) {
  // The samples cover short escapes, control characters without one, multi-byte UTF-8, \x7f and an
  // empty message. The last gives its length, 12, because a string built from the bare literal
  // would end at the NUL.
  const std::vector<AnalysisStatus> statuses{
      AnalysisStatus::success(),
      AnalysisStatus::skipped("File too small"),
      AnalysisStatus::error("stream did not contain valid UTF-8"),
      AnalysisStatus::error(""),
      AnalysisStatus::error("quote \" backslash \\ slash / controls \b\f\n\r\t\x01\x1f"),
      AnalysisStatus::skipped("UTF-8 é € 😀 and \x7f"),
      AnalysisStatus::error(std::string("NUL \0 inside", 12)),
  };
  for (const auto& s : statuses) {
    std::string through_value;
    json::append_value(through_value, analysis_status_value(s));
    EXPECT_EQ(json::to_text(s), through_value) << display_text(s);
  }
}

TEST(DensityRecords, ResultsRoundTripAndWriteEveryKey) {
  AnalysisResult r;
  r.summary.avg_density = 12;
  r.file_results.push_back({"a.rs", 10, 3, 1, 33.33, "rust", AnalysisStatus::skipped("why")});
  // One file and equal start and end times: the run has no length, so files_per_second is written
  // as null, and the memory figure is 1/1024 = 0.0009765625.
  r.metadata = build_density_metadata(100, 100, default_analysis_config(), 1, 0);
  std::string text = json::to_text(r);
  // Pins the order of the keys as well, and that a whole-number average keeps its decimal point.
  EXPECT_TRUE(text.starts_with(R"({"summary":{"total_files":0,"avg_density":12.0,)")) << text;
  EXPECT_NE(text.find(R"("status":{"Skipped":"why"})"), std::string::npos);
  EXPECT_NE(text.find(R"("files_per_second":null,"memory_usage_mb":0.0009765625,"cache_hit_rate":null,"error_rate":0.0)"),
            std::string::npos);
  auto back = json::from_text<AnalysisResult>(text);
  ASSERT_THAT(back, IsOk());
  // Comparing the two texts covers each written field at once, without comparing the records
  // member by member.
  EXPECT_EQ(json::to_text(*back), text);
  // A summary whose ratio_distribution is null does not read; an integer
  // average reads as a float.
  auto summary = json::from_text<AnalysisSummary>(
      R"({"total_files":1,"avg_density":12,"high_density_files":0,"low_density_files":0,"total_lines":0,)"
      R"("comment_lines":0,"code_lines":0,"well_documented_files":0,"needs_improvement_files":0,"ratio_distribution":[0,0,0,0,0,0,0]})");
  ASSERT_THAT(summary, IsOk());
  EXPECT_EQ(summary->avg_density, 12.0);
  EXPECT_FALSE(json::from_text<AnalysisSummary>(
      R"({"total_files":1,"avg_density":12,"high_density_files":0,"low_density_files":0,"total_lines":0,)"
      R"("comment_lines":0,"code_lines":0,"well_documented_files":0,"needs_improvement_files":0,"ratio_distribution":null})"));
}

TEST(DensityRecords, MetadataOfARun) {
  // The first two arguments are the start and end in Unix seconds, the last two the file and error
  // counts. Equal times leave no span to divide by, so the rate is absent instead of infinite.
  auto m = build_density_metadata(1714568862, 1714568862, default_analysis_config(), 3, 1);
  EXPECT_EQ(m.timestamp, "2024-05-01 13:07:42");
  EXPECT_EQ(m.duration_ms, 0u);
  EXPECT_FALSE(m.files_per_second);
  EXPECT_DOUBLE_EQ(*m.error_rate, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(*m.memory_usage_mb, 3.0 / 1024.0);
  EXPECT_EQ(m.version, "1.0.0");
  EXPECT_EQ(m.analysis_id.size(), 36u);
  // Each build gets an id of its own, so callers cannot use it to recognise equal runs.
  EXPECT_NE(m.analysis_id, build_density_metadata(0, 0, {}, 0, 0).analysis_id);

  // 14 - 10 is 4 seconds, or 4000 ms; 4 files over 4 seconds is 1.0 per second, and 1 error in 4
  // files is 0.25.
  auto slow = build_density_metadata(10, 14, {}, 4, 1);
  EXPECT_EQ(slow.duration_ms, 4000u);
  EXPECT_DOUBLE_EQ(*slow.files_per_second, 1.0);
  EXPECT_DOUBLE_EQ(*slow.error_rate, 0.25);
  // A clock that went back gives no negative (wrapped) duration.
  auto back = build_density_metadata(20, 10, {}, 4, 0);
  EXPECT_EQ(back.duration_ms, 0u);
  EXPECT_FALSE(back.files_per_second);
  // Nothing is cached, so no hit rate is claimed.
  EXPECT_FALSE(back.cache_hit_rate);
  // A start before 1970 still formats, here one day earlier. With no files the error rate is 0.0,
  // not the result of 0/0.
  auto empty = build_density_metadata(-86400, 0, {}, 0, 0);
  EXPECT_EQ(empty.timestamp, "1969-12-31 00:00:00");
  EXPECT_EQ(*empty.error_rate, 0.0);
  EXPECT_EQ(*empty.memory_usage_mb, 0.0);
  // A time too far off for the calendar gives a word in place of a date, and the build does not
  // fail.
  EXPECT_EQ(build_density_metadata(9'000'000'000'000'000'000LL, 0, {}, 0, 0).timestamp, "Unknown");
}

// Each kind an operation fails with has its name and its display text; a kind
// the analyses do not word (an error passed on from elsewhere) is "Generic".
TEST(DensityRecords, ErrorForms) {
  Error e(ErrorKind::InvalidArgument, "No file paths provided");
  EXPECT_EQ(rejection_text(e), R"({"InvalidInput":"No file paths provided"})");
  EXPECT_EQ(display_text(e), "Invalid input: No file paths provided");
  // The message is escaped as a JSON string, so quotes in it cannot break the object.
  EXPECT_EQ(rejection_text(Error(ErrorKind::Io, "a \"b\"")), R"({"IoError":"a \"b\""})");
  // The name here is the key of the rejection object, which differs from the one error_kind_name
  // gives for some kinds; that one only labels a failed check.
  const struct {
    ErrorKind kind;
    std::string_view name, display;
  } cases[] = {
      {ErrorKind::NotFound, "NotFound", "Not found: x"},
      {ErrorKind::Io, "IoError", "IO error: x"},
      {ErrorKind::InvalidData, "SerializationError", "Serialization error: x"},
      {ErrorKind::Unavailable, "NetworkError", "Network error: x"},
      {ErrorKind::PermissionDenied, "PermissionError", "Permission error: x"},
      {ErrorKind::Other, "Generic", "Error: x"},
      {ErrorKind::ToolFailed, "Generic", "Error: x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kind_name(c.kind), c.name) << error_kind_name(c.kind);
    EXPECT_EQ(display_text(Error(c.kind, "x")), c.display) << error_kind_name(c.kind);
  }
}

}  // namespace
}  // namespace halvo::comment_density
