#pragma once
// Calls that are handed a FIFO must answer at once, never wait for a writer.
//
//   test::make_fifo(dir / "x.png");
//   auto answer = test::answer_before_writer(dir / "x.png", [&] { return read(...); });
//   ASSERT_TRUE(answer) << "waited for a writer";
//
// The call runs on a thread of its own. When it has not answered within the
// bound, the FIFO gets a writer that closes at once, which ends a read that
// waits on it (end of file), and the answer counts as none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

namespace halvo::test {

inline void make_fifo(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path.string());
}

template <class F>
auto answer_before_writer(const std::filesystem::path& fifo, F call,
                          std::chrono::milliseconds bound = std::chrono::seconds(10))
    -> std::optional<decltype(call())> {
  auto answer = std::async(std::launch::async, std::move(call));
  if (answer.wait_for(bound) == std::future_status::ready) return answer.get();
  // Opening the writing end without waiting succeeds once a reader waits on the other.
  while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  answer.get();
  return std::nullopt;
}

}  // namespace halvo::test
