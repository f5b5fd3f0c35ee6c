#pragma once
// Where tests and benchmarks find the source tree (fixtures, the sources they
// walk) and the build folder (the programs they start).
//
// CTest hands both over as HALVO_SOURCE_DIR and HALVO_BINARY_DIR. A binary run by
// hand finds them from where it lies: <build>/bin/<binary>, and the build
// folder's CMakeCache.txt names the source folder. No path is compiled in, so a
// clone in another folder compiles to the same objects as this one.

#include <string>

namespace halvo::test {

const std::string& source_dir();
const std::string& binary_dir();

// The source folder that the CMakeCache.txt of the build folder `build` names;
// throws std::runtime_error when there is none.
std::string configured_source_dir(const std::string& build);

}  // namespace halvo::test
