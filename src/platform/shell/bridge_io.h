#pragma once
// Socket helpers shared by the bridge's server and client: addresses, whole
// writes, frames out and in, the peer's uid.
#include <sys/types.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/bridge_frame.h"
#include "support/result.h"

namespace halvo::shell::bridge::detail {

using Clock = std::chrono::steady_clock;

// "<what>: <strerror(errno)>"
std::string errno_text(std::string_view what);

Result<sockaddr_un> address_of(const std::filesystem::path& socket);

// Sends all of `data` (MSG_NOSIGNAL and `flags`); false when the peer went.
bool write_all(int fd, std::string_view data, int flags = 0);
// Sends all of the parts, one after the other, with gathered writes.
bool write_parts(int fd, std::initializer_list<std::string_view> parts);

// The frame's compact text and its line break.
std::string frame_text(const json::Value& frame);
bool write_frame(int fd, const json::Value& frame, int flags = 0);

std::optional<uid_t> peer_uid(int fd);

// How waiting for a frame ended.
struct Incoming {
  enum Kind { frame, closed, idle, too_long } kind = closed;
  std::string text;  // the frame, or the error text of a frame too long
};

// Reads until `reader` has a whole frame, the peer goes, or `limit` passes
// without one (no limit when negative).
Incoming read_frame(int fd, FrameReader& reader, std::chrono::milliseconds limit);

}  // namespace halvo::shell::bridge::detail
