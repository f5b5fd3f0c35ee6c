// The journal listings written in one pass from the REST body, beside the
// rows read as records and written again, on the same bodies.
#include "domains/productivity/lumen_day/backend/journal_listing.h"

#include <gtest/gtest.h>

#include <vector>

#include "domains/productivity/lumen_day/models/journal.h"
#include "testkit/result_matchers.h"

namespace halvo::lumen_day {
namespace {

// The answer read as records and written again.
Result<std::string> through_records(std::string_view body) {
  auto rows = json::from_text<std::vector<JournalEntry>>(body);
  if (!rows) return fail(std::move(rows.error()));
  return json::to_text(*rows);
}

// `s` with the first `from` replaced by `to`.
std::string with(std::string s, std::string_view from, std::string_view to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

std::string row(std::string_view members) {
  return "{\"id\":\"a\",\"date\":\"2025-06-10\",\"gratitude_items\":[\"x\"],\"created_at\":"
         "\"2025-06-10T08:00:00+00:00\",\"updated_at\":\"2025-06-10T08:00:00.5+00:00\"" +
         std::string(members) + "}";
}

TEST(JournalListing, OnePassWritesWhatTheRecordsGive) {
  const std::vector<std::string> bodies{
      "[]",
      " [ ]\n",
      // As the REST server writes its rows: blanks after commas and between rows.
      R"([{"id":"704929e0-63dd-4d4f-b15b-eec73d01bc67","date":"2017-05-19","gratitude_items":["family 1", "sun", "a \"good\" coffee ☕"],"would_be_great_if":"finish","daily_affirmation":null,"good_deed":"helped","learned_today":"line one\nand two","amazing_things":"Grüße","created_at":"2026-12-16T12:48:59.547011+00:00","updated_at":"2026-12-16T12:48:59.547011+00:00"}, )"
      "\n "
      R"({"id":"b","date":"2017-05-18","gratitude_items":[],"would_be_great_if":"","daily_affirmation":"","good_deed":"","learned_today":"","amazing_things":"","created_at":"2026-12-16T12:48:59+00:00","updated_at":"2026-12-16T12:48:59.000001+00:00"}])",
      // Escapes decoded and written again in the writer's form; raw non-ASCII kept.
      "[" + row(R"(,"would_be_great_if":"q\" b\\ s\/ \u00fc \n\t\r\b\f \u0001\u001f \u007f \ud83d\ude00 \u2028")") + "]",
      "[" + row(",\"good_deed\":\"raw \xE2\x80\xA8 \xF0\x9F\x98\x80 \x7F Gr\xC3\xBC\xC3\x9F" "e\"") + "]",
      // Keys in another order, escaped keys, unknown keys of every kind, optional texts absent.
      R"([{"updated_at":"2025-06-10T08:00:00Z","extra":[1.5e300,-0,123456789012345678901234567890,{"a":[null,true,"\u0000"]}],"gratitude_items":["\u00e4"],"i\u0064":"z","created_at":"2025-06-10 07:00:00.123456789z","date":"2025-06-10","amazing_things":null,"user":{"id":"x"}}])",
      // Other offsets and forms of times; dates the reader takes in short forms.
      "[" + with(row(""), "2025-06-10T08:00:00+00:00", "2025-06-11T01:30:00.25+05:30") + "]",
      "[" + with(row(""), "2025-06-10T08:00:00.5+00:00", "1999-12-31t23:59:59.999999999-00:30") + "]",
      "[" + with(row(""), "\"2025-06-10\"", "\"2025-6-1\"") + "]",
      "[" + with(with(row(""), "\"2025-06-10\"", "\"0001-01-01\""), "2025-06-10T08:00:00+00:00", "0000-01-01T00:00:00Z") +
          "]",
      "[" + row("") + "," + row(R"(,"ID":"keys differing in case are unknown","learned_today":"\"")") + "]",
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    auto expected = through_records(body);
    ASSERT_THAT(expected, IsOk());
    auto one_pass = journal_rows_answer(body);
    ASSERT_TRUE(one_pass) << "the one pass takes this body";
    EXPECT_EQ(*one_pass, *expected);
    EXPECT_EQ(journal_listing_answer(body).value(), *expected);
  }
}

// Bodies the one pass leaves to the record reader: the same answer, or the
// reader's error text with its position.
TEST(JournalListing, OtherBodiesGiveTheRecordReadersAnswer) {
  const std::vector<std::string> bodies{
      "{}",
      "",
      "[] x",
      "[{\"id\":\"a\"",
      // The positional form of a record is read as records.
      R"([["a","2025-06-10",["x"],null,null,null,null,null,"2025-06-10T08:00:00Z","2025-06-10T08:00:00Z"]])",
      "[" + with(row(""), "[\"x\"]", "null") + "]",
      "[" + with(row(""), "[\"x\"]", "[\"x\",1]") + "]",
      "[" + row(",\"date\":\"2025-06-11\"") + "]",
      "[" + with(row(""), "\"id\":\"a\",", "") + "]",
      "[" + with(row(""), "2025-06-10\"", "2025-02-30\"") + "]",
      "[" + with(row(""), "2025-06-10T08:00:00+00:00", "2025-06-10 08:00") + "]",
      "[" + with(row(""), "2025-06-10T08:00:00+00:00", "2025-06-10T08:00:00+24:00") + "]",
      "[" + row(",\"good_deed\":5") + "]",
      "[" + row(",\"good_deed\":\"bad \\x\"") + "]",
      "[" + row(",\"good_deed\":\"raw\ttab\"") + "]",
      "[" + row("") + ",]",
      "[" + row("") + "," + with(row(""), "\"id\":\"a\"", "\"id\":null") + "]",
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    const auto expected = through_records(body);
    const auto answer = journal_listing_answer(body);
    EXPECT_FALSE(journal_rows_answer(body)) << "left to the record reader";
    ASSERT_EQ(answer.has_value(), expected.has_value()) << (expected ? *expected : expected.error().text());
    EXPECT_EQ(answer ? *answer : answer.error().text(), expected ? *expected : expected.error().text());
  }
}

}  // namespace
}  // namespace halvo::lumen_day
