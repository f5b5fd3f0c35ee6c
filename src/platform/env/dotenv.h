#pragma once
// The `.env` file: variables read once at start-up into the environment
// overlay (env.h), never written with setenv. A variable that is already set
// (in the overlay or the real environment) keeps its value.
//
// The file's lines: blank lines and lines beginning with "#" are skipped;
// NAME=VALUE with an optional "export " before it, blanks allowed around "=".
// Names are letters, digits, "_" and ".". A value is read as it stands up to a
// blank or the end of the line (a "#" after a blank starts a comment), or is
// quoted: 'single quotes' keep every byte, "double quotes" understand \n \r \t
// \" \\ \$ and \' ; both may run over several lines. Nothing is substituted.
// A line that does not read so ends the reading: what came before it stays.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"

namespace halvo::env {

struct DotenvContents {
  std::vector<std::pair<std::string, std::string>> variables;  // in file order
  std::optional<std::string> error;                            // why the reading stopped early
};

DotenvContents parse_dotenv(std::string_view text);

// The file ".env" in `start` or in the nearest parent folder that has one.
std::optional<std::filesystem::path> find_dotenv(const std::filesystem::path& start);

// Finds, reads and applies the file; answers the file used, or why nothing (or
// not everything) was applied. The variables before a bad line are applied.
Result<std::filesystem::path> load_dotenv(const std::filesystem::path& start);

}  // namespace halvo::env
