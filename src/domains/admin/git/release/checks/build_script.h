#pragma once
// What the build check knows of the project's build script before and after
// it runs a builder (defined with the check, in build_check.cpp).
#include <filesystem>
#include <optional>
#include <string_view>

namespace halvo::release {

// Whether the package.json in `folder` has a "build" script: none when there
// is no package.json that can be read as a JSON object (a builder may still
// know better), else whether its "scripts" object holds "build".
std::optional<bool> has_build_script(const std::filesystem::path& folder);

// Whether a builder that failed said that the project has no build script
// (or the program is missing), on either stream: npm's "Missing script",
// pnpm's and yarn's `Command "build" not found`, a shell's "command not found".
bool missing_build_script_answer(std::string_view out, std::string_view err);

}  // namespace halvo::release
