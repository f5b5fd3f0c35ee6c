#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include <fmt/format.h>

#include "platform/shell/answer_frame.h"
#include "platform/shell/bridge_server.h"
#include "support/text/quoted_start.h"

// The bridge's workers: one serves each request in work, and hands its
// connection back to the watcher.
namespace halvo::shell::bridge {

using namespace detail;

void Server::Impl::work(const std::shared_ptr<BridgeConnection>& c) { give_back(c, serve_guarded(*c)); }

void Server::Impl::give_back(const std::shared_ptr<BridgeConnection>& c, AfterServing after) {
  // Its calls have ended: their room goes back (what follows in its reader
  // is counted again by the watcher).
  c->share.reset();
  leave_place(*c);  // when no answer went out
  {
    sync::Lock lock(shared.mutex);
    shared.open.erase(c->fd);
    if (after == AfterServing::close || stopping) {
      // Closed under the lock, so stop() never shuts down a number used again.
      ::close(c->fd);
    } else {
      shared.returned.emplace_back(c, after);
    }
  }
  if (after == AfterServing::close || stopping) release(*c);
  // The watcher takes the connection back, or resumes what waited for room.
  bell->wake();
}

// A place in work for the connection's next request, when one is free; the
// one it holds stays its own.
bool Server::Impl::take_place(BridgeConnection& c) {
  if (c.placed) return true;
  sync::Lock lock(shared.mutex);
  if (shared.places >= limits.max_connections) return false;
  ++shared.places;
  c.placed = true;
  return true;
}

// Its place goes back before its answer goes out: a caller that reacts to the
// answer at once finds the place free, although this worker still finishes.
void Server::Impl::leave_place(BridgeConnection& c) {
  if (!c.placed) return;
  sync::Lock lock(shared.mutex);
  --shared.places;
  c.placed = false;
}

std::string Server::Impl::too_many_text() const {
  return fmt::format("too many connections to the running instance (at most {})", limits.max_connections);
}

AfterServing Server::Impl::serve_guarded(BridgeConnection& c) {
  std::string why = "internal error of the running instance";
  try {
    return serve(c);
  } catch (const std::exception& e) {
    why = fmt::format("internal error of the running instance: {}", e.what());
  } catch (...) {
  }
  // Nothing of a reply left yet: the peer hears why.
  if (c.out.sent > 0) return AfterServing::close;
  auto call = std::move(c.out.call);
  c.out = frame_reply(failure(std::move(why)));
  c.out.call = std::move(call);
  leave_place(c);
  if (send_some(c.fd, c.out) == Sent::gone) return AfterServing::close;
  return AfterServing::linger;
}

// What already follows the last answer on a connection: the next request
// (or a part of it) taken in, or its end; none when nothing is there yet.
// The worker does not wait for more: that is the watcher's.
std::optional<AfterServing> Server::Impl::take_what_follows(BridgeConnection& c) {
  char chunk[64 * 1024];
  ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return AfterServing::close;
  if (n > 0) c.reader.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
  return std::nullopt;
}

// A follower takes a place among the followers and is subscribed before it
// hears "ok": it misses no event emitted after that.
AfterServing Server::Impl::start_following(BridgeConnection& c) {
  {
    sync::Lock lock(shared.mutex);
    if (shared.followers >= limits.max_followers) {
      c.out = frame_reply(failure(fmt::format("too many event followers of the running instance (at most {})",
                                              limits.max_followers)));
      return AfterServing::linger;
    }
    ++shared.followers;
  }
  c.follower = std::make_shared<FollowerQueue>(limits.follower_queue_bytes, bell, c.fd);
  c.token = subscribe([queue = c.follower](const Event& e) {
    queue->push(frame_text({{"event", e.name}, {"payload", e.payload}}));
  });
  c.out = frame_reply({{"ok", true}});
  return AfterServing::follow;
}

// Serves the whole requests the connection holds, each reply written as far
// as the socket takes it now; the rest of one is the watcher's to write.
AfterServing Server::Impl::serve(BridgeConnection& c) {
  bool looked = false;
  for (;;) {
    auto next = c.reader.next();
    if (!next && !looked) {
      looked = true;
      if (auto end = take_what_follows(c)) return *end;
      next = c.reader.next();
    }
    if (!next) return AfterServing::wait;  // the rest of a request is waited for in the watcher
    looked = false;
    auto call = std::make_unique<memory::CallInFlight>();
    AfterServing after = AfterServing::wait;
    if (!take_place(c)) {
      // It came after the last answer had gone out, and every place was taken
      // meanwhile: refused as the watcher refuses a request that finds none.
      c.out = frame_reply(failure(too_many_text()));
      after = AfterServing::linger;
    } else if (!*next) {
      c.out = frame_reply(failure(std::move(next->error()).text()));
      after = AfterServing::linger;
    } else {
      if (hooks.before_request) hooks.before_request();
      std::string text = std::move(**next);
      next.reset();
      auto request = read_request_text(text);
      std::string().swap(text);  // only the request read from it stays for the call
      if (!request) {
        c.out = frame_reply(failure(std::move(request.error()).text()));
      } else if (request->op == Request::Op::events) {
        after = start_following(c);
      } else {
        const bool exits = request->op == Request::Op::exit && hooks.on_exit;
        const int code = request->code;
        c.out = handle(std::move(*request), c.share);
        // The application exits once the caller has heard "ok".
        if (exits) c.out.then = [this, code] { hooks.on_exit(code); };
      }
    }
    c.out.call = std::move(call);
    leave_place(c);
    switch (send_some(c.fd, c.out)) {
      case Sent::gone:
        return AfterServing::close;
      case Sent::more:
        return after;  // the watcher writes the rest, then goes on
      case Sent::all:
        finish(c.out);
        break;
    }
    if (after != AfterServing::wait) return after;
  }
}

Outgoing Server::Impl::invoke(Request&& request, const RequestBudget::Share& share) {
  // The argument moves on to the call: its tree is never copied.
  Payload payload;
  if (request.bytes)
    payload = Payload::bytes(std::move(*request.bytes));
  else if (request.payload)
    payload = Payload::json(std::move(*request.payload));
  // Its request's charge stays in the budget until the payload is gone too,
  // wherever the call lets it go.
  payload.tie(share);
  struct Answer {
    std::promise<Result<std::string>> promise;
    std::atomic<bool> given{false};
    void give(Result<std::string> r) {
      if (!given.exchange(true)) promise.set_value(std::move(r));
    }
  };
  auto answer = std::make_shared<Answer>();
  auto answered = answer->promise.get_future();
  std::function<void()> dispatch = [d = dispatcher, command = request.command, payload = std::move(payload),
                                    answer]() mutable {
    try {
      bool handled = d->dispatch(command, std::move(payload), [answer](Result<std::string> r) { answer->give(std::move(r)); });
      if (!handled) answer->give(fail(not_found_text(command)));
    } catch (const std::exception& e) {
      answer->give(fail(fmt::format("command {} failed: {}", text::quoted_start(command), e.what())));
    } catch (...) {
      answer->give(fail(fmt::format("command {} failed", text::quoted_start(command))));
    }
  };
  if (hooks.deliver)
    hooks.deliver(std::move(dispatch));
  else
    dispatch();
  auto result = answered.get();
  if (!result) return frame_reply(failure(std::move(result.error()).text()));
  if (limits.check_answers)
    if (auto fault = answer_fault(*result))
      return frame_reply(failure(fmt::format("the answer of command {} is not one line of JSON: {} (it begins {})",
                                             text::quoted_start(request.command), *fault,
                                             json::quote(text::quoted_start(*result, 60)))));
  // The answer goes out as it is, between its head and the closing brace.
  Outgoing out;
  out.head = answer_head(result->size());
  out.answer = std::move(*result);
  out.tail = kAnswerTail;
  return out;
}

Outgoing Server::Impl::handle(Request&& request, const RequestBudget::Share& share) {
  switch (request.op) {
    case Request::Op::invoke:
      return invoke(std::move(request), share);
    case Request::Op::second_start:
      if (hooks.on_second_start) hooks.on_second_start(request.args, request.cwd);
      return frame_reply({{"ok", true}});
    case Request::Op::window: {
      Window* w = dispatcher->app().window(request.label);
      if (!w) return frame_reply(failure("no window " + text::quoted_start(request.label)));
      return frame_reply({{"ok", true},
                          {"window",
                           {{"label", w->label()},
                            {"title", w->title()},
                            {"width", w->width()},
                            {"height", w->height()},
                            {"actions", w->actions()}}}});
    }
    case Request::Op::exit:
      if (!hooks.on_exit) return frame_reply(failure("exit is not available"));
      return frame_reply({{"ok", true}});
    case Request::Op::events:
      break;  // served by start_following()
  }
  return frame_reply(failure("unknown request"));
}

}  // namespace halvo::shell::bridge
