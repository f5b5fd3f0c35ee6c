#pragma once
// Single files and folders of the build screen; each answers in the
// CommandResponse envelope.
#include <string>
#include <vector>

#include "domains/admin/git/build/services/file_ops.h"
#include "platform/shell/arg_reader.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::build {

// The `files` argument: pairs of source and destination, each a list of two.
struct CopyPairs {
  std::vector<CopyPair> pairs;
};

Result<std::string> validate_build_file(std::string path);
Result<std::string> get_build_file_size(std::string path);
Result<std::string> ensure_build_directory_exists(const Outside& outside, std::string path);
Result<std::string> clean_build_directory(const Outside& outside, std::string dir, std::vector<std::string> keep);
Result<std::string> copy_build_files(const Outside& outside, CopyPairs files);

}  // namespace halvo::build

// A pair that is not a list of two fails the argument.
template <>
struct halvo::shell::ArgReader<halvo::build::CopyPairs> {
  static Result<halvo::build::CopyPairs> read(const json::Value& v);
};
