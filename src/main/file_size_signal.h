#pragma once
// A write past the file-size limit (RLIMIT_FSIZE, `ulimit -f`) ends a process
// by SIGXFSZ unless the signal is ignored; ignored, the write fails with EFBIG
// ("File too large") and the save that made it answers its error. Both
// programs ignore it first thing, before any thread starts; the children the
// application starts get the default back (process::SystemRunner), so a tool
// behaves under the limit as it would from a shell.
#include <csignal>

namespace halvo::app {

inline void ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace halvo::app
