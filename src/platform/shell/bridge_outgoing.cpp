#include "platform/shell/bridge_outgoing.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

#include "platform/shell/bridge_io.h"

namespace halvo::shell::bridge::detail {

Outgoing frame_reply(const json::Value& frame) {
  Outgoing out;
  out.head = frame_text(frame);
  return out;
}

Sent send_some(int fd, Outgoing& out, bool once) {
  for (bool wrote = false; !out.done(); wrote = true) {
    if (once && wrote) return Sent::more;
    iovec parts[3];
    int count = 0;
    std::size_t skip = out.sent;
    for (std::string_view piece : {std::string_view(out.head), std::string_view(out.answer), out.tail}) {
      if (skip >= piece.size()) {
        skip -= piece.size();
        continue;
      }
      parts[count].iov_base = const_cast<char*>(piece.data() + skip);
      parts[count].iov_len = piece.size() - skip;
      ++count;
      skip = 0;
    }
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return Sent::more;
      return Sent::gone;
    }
    out.sent += static_cast<std::size_t>(n);
  }
  return Sent::all;
}

void finish(Outgoing& out) {
  auto then = std::move(out.then);
  out.clear();
  if (then) then();
}

}  // namespace halvo::shell::bridge::detail
