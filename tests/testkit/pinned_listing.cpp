/*
 * Locates the pinned listing under the source tree and tallies its JSON entries by mode.
 */
#include "testkit/pinned_listing.h"

#include <stdexcept>
#include <string>

#include "support/json/value.h"
#include "testkit/source_paths.h"
#include "testkit/temp.h"

namespace halvo::test {

std::filesystem::path pinned_listing_dir() {
  return std::filesystem::path(source_dir()) / "tests" / "fixtures" / "command_listing";
}

PinnedCommandCounts pinned_command_counts() {
  const auto file = pinned_listing_dir() / "commands.json";
  const std::string text = read_file(file);
  // An empty file counts as missing, so it cannot pass for a listing of zero commands.
  if (text.empty()) throw std::runtime_error("no pinned command listing in " + file.string());
  PinnedCommandCounts counts;
  for (const auto& command : json::Value::parse(text)) {
    // Any mode other than "async" counts as sync, so async plus sync equals all.
    ++counts.all;
    (command["mode"] == "async" ? counts.async : counts.sync)++;
  }
  return counts;
}

}  // namespace halvo::test
