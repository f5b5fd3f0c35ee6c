#pragma once
// A reply of the bridge on its way out, and its writing without waiting.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/memory/idle_give_back.h"
#include "support/json/json.h"

namespace halvo::shell::bridge::detail {

// A reply on its way out: a head, the answer as its handler made it and a
// tail, written with one gathered write each time the socket takes more.
// Any other reply is its head alone.
struct Outgoing {
  std::string head;
  std::string answer;
  std::string_view tail;
  std::size_t sent = 0;  // bytes of the three written
  // The call counts as in flight until its reply has left: freed memory is
  // not given back while a long answer is still being written.
  std::unique_ptr<memory::CallInFlight> call;
  std::function<void()> then;  // once written whole

  std::size_t total() const { return head.size() + answer.size() + tail.size(); }
  std::size_t left() const { return total() - sent; }
  bool done() const { return sent == total(); }
  void clear() { *this = Outgoing(); }
};

// A reply of one frame.
Outgoing frame_reply(const json::Value& frame);

enum class Sent { all, more, gone };

// Writes what the socket takes now, without waiting: everything it takes,
// or (`once`, for the watcher's turn) one write's worth.
Sent send_some(int fd, Outgoing& out, bool once = false);

// The reply has left whole: its call ends, and what waited for that runs.
void finish(Outgoing& out);

}  // namespace halvo::shell::bridge::detail
