#pragma once
// The IPC bridge of the running application: a Unix-domain socket in a
// private (0700) runtime folder. Only peers of the owner's uid are served
// (checked with SO_PEERCRED). One JSON frame per line:
//
//   {"op":"invoke","command":"name","payload":<json>}       -> {"ok":true,"size":N,"value":<json>}
//   {"op":"invoke","command":"name","bytes_hex":"00ff"}        | {"ok":false,"error":"text"}
//   {"op":"second_start","args":["halvo","url"],"cwd":"/x"}  -> {"ok":true}
//   {"op":"events"}   -> {"ok":true}, then {"event":"name","payload":"<json text>"} per event
//   {"op":"window","label":"main"}  -> {"ok":true,"window":{"label","title","width","height","actions"}}
//   {"op":"exit","code":0}  -> {"ok":true}, then the application exits with that code
//
// An answer's `value` is the answer's JSON text itself, N bytes, as its
// handler made it (answer_frame.h): a client takes it without parsing.
//
// A refused peer gets {"ok":false,"error":...} and the connection is closed
// once the peer has read it (what the peer still sends meanwhile is read and
// dropped, up to a frame's length). A frame that is not JSON, or whose fields
// have the wrong types, gets an error answer and the connection goes on. A
// frame longer than the limit, a request beyond the limit of requests in
// work or beyond the memory requests may hold, and a request whose rest does
// not come for the time-out get an error answer and are closed. Error texts
// quote the bad input they name by its start only.
//
// A connection takes a thread and a place in work only while its request is
// served: one watcher thread holds the others, reads their requests, writes
// the replies their workers made as the peers take them, and holds the event
// followers. It serves each connection a bounded amount per turn, so that no
// peer that sends or takes without end makes the others wait. A peer that
// does not read its answer thus holds no worker, only its answer's memory;
// those answers are bounded together, and one that waits for its peer beyond
// the bound or the time-out is closed. Idle connections (between requests)
// are kept without a time limit, bounded by their number: beyond it, the one
// idle longest is told why and closed. Event followers get their events
// through a queue each: emitting never waits for one, and a follower whose
// queue overflows is dropped.
//
// The memory requests hold is bounded together, from a request's first byte
// to the end of its call, its parsed form included (RequestCost estimates
// it as the bytes arrive): a connection whose request finds no room left
// waits, unread, until calls end, while small requests and the oldest
// unfinished one go on; a request that alone would pass the bound is refused,
// and so is one that waits for room too long. A request that holds part of
// the bound arrives whole in time or is closed (request_budget.h).
//
// The socket's folder must be a real folder of this user with mode 0700, and
// a client sends nothing before it has checked that and the server's uid.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/bridge_frame.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/events.h"
#include "platform/shell/payload.h"
#include "support/result.h"

namespace halvo::shell::bridge {

namespace fs = std::filesystem;

// paths::runtime_dir() / "halvo.sock".
Result<fs::path> default_socket_path();

struct ServerHooks {
  // Called before each request is handled; may block (the application holds
  // calls back until its set-up has run).
  std::function<void()> before_request;
  // Runs the dispatch of one call; the application hands it to its event
  // loop, so synchronous commands run on that thread. Default: the
  // connection's own thread.
  std::function<void(std::function<void()> dispatch)> deliver;
  // A second start's command line (argv[0] first) and working folder.
  std::function<void(std::vector<std::string> args, std::string cwd)> on_second_start;
  // An exit request with its code.
  std::function<void(int code)> on_exit;
  // Called by the watcher at the start of each of its turns, before it ends the waits that are
  // over; may block, and the watcher then sees nothing meanwhile, as in a stopped process.
  std::function<void()> before_turn;
};

struct ServerLimits {
  // Requests in work at once, each on a thread of its own while it is served
  // (until its reply is made: its place is free before the reply can be
  // read). A whole request that finds them all taken is refused.
  std::size_t max_connections = 32;
  // Event followers at once; one more is refused.
  std::size_t max_followers = 64;
  // Connections without a request in work: idle, sending one, or being
  // closed. Beyond them the one closed longest goes, else the one idle
  // longest, else the one that has waited longest for the rest of its
  // request. 0: a quarter of the process's descriptor limit.
  std::size_t max_waiting = 0;
  // Bytes that requests may hold at once, all connections together, from a
  // request's first byte to the end of its call (and until its payload is
  // gone), as RequestCost estimates them; a request that alone would take
  // more is refused (request_budget.h).
  std::size_t request_budget = std::size_t{1} << 30;
  // A request arrives whole within this from its first byte, the time it
  // waits for room included, else it is told why and closed, and its share
  // of the budget returns: a frame of the longest request (135 MB) arrives
  // in time from a producer of 250 KB a second. The project's own client
  // sends its whole request at once.
  std::chrono::milliseconds request_timeout{600'000};
  // A request that waits for room in the budget is read on, or refused
  // saying why, within this.
  std::chrono::milliseconds room_timeout{120'000};
  // Bytes of replies made but not yet taken by their peers, all together;
  // beyond them the connection that has waited longest for its peer is
  // closed (never the one whose reply came last: any answer can be taken).
  std::size_t max_unsent_bytes = 4 * kMaxArgumentBytes;
  // A connection that sends nothing more of a request it began for this long
  // is closed, and so is one whose peer takes nothing of its reply for this
  // long: each part that arrives or is taken starts the wait again (within
  // request_timeout for the whole request).
  std::chrono::milliseconds idle_timeout{60'000};
  // The longest request.
  std::size_t max_frame = kMaxFrameBytes;
  // Event frames waiting for one follower; beyond this the follower is dropped.
  std::size_t follower_queue_bytes = 16u << 20;
  // Every answer is checked to be one JSON value on one line before it is
  // framed, and one that is not is answered with an error: for tests and
  // checked runs (HALVO_CHECK_ANSWERS=1 for the application), as the check
  // parses each answer whole.
  bool check_answers = false;
};

// The limits a running instance takes from its environment, the defaults
// above where a setting is absent or not a number above zero:
//   HALVO_BRIDGE_IDLE_TIMEOUT_SECS        idle_timeout (seconds, fractions allowed)
//   HALVO_BRIDGE_MAX_IDLE_CONNECTIONS     max_waiting
//   HALVO_BRIDGE_REQUEST_BUDGET_BYTES     request_budget
//   HALVO_BRIDGE_REQUEST_TIMEOUT_SECS     request_timeout (seconds, fractions allowed)
//   HALVO_BRIDGE_ROOM_TIMEOUT_SECS        room_timeout (seconds, fractions allowed)
//   HALVO_CHECK_ANSWERS=1                 check_answers
ServerLimits limits_from_settings();

class Server {
 public:
  // Creates the socket's folder (0700; an existing one must already be a
  // private folder of this user), replaces a stale socket file and listens.
  // Fails when another instance is listening on it.
  static Result<std::unique_ptr<Server>> start(fs::path socket, Dispatcher& dispatcher, ServerHooks hooks,
                                               uid_t allowed_uid, ServerLimits limits = {});
  static Result<std::unique_ptr<Server>> start(fs::path socket, Dispatcher& dispatcher, ServerHooks hooks);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  const fs::path& socket_path() const;
  // What requests hold of the budget now (ServerLimits::request_budget).
  std::size_t held_request_bytes() const;
  // Places in work taken now (ServerLimits::max_connections).
  std::size_t requests_in_work() const;
  // Stops accepting, closes every connection and waits for their threads.
  void stop();
  // The same for a process that ends: the socket file is removed and every
  // connection closed or shut, but calls still in work are not waited for
  // (they end with the process). stop() afterwards waits for them.
  void close_down();

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A connection to a running instance, for any number of calls one after the
// other. The instance keeps an idle connection open, but closes the one idle
// longest when too many are (saying why first): before a request goes out on
// a connection that carried one before, the client looks whether the instance
// has ended it meanwhile, and if so opens a new one and sends the request
// there, once. Nothing of the request had gone out, so no request is ever
// sent twice; a connection that ends after a request went out is an error.
class Client {
 public:
  // Fails when nothing listens on the socket, when its folder is not a
  // private folder of this user, or when the server runs as another uid than
  // `server_uid` (default: this process's effective uid).
  static Result<Client> connect(const fs::path& socket);
  static Result<Client> connect(const fs::path& socket, uid_t server_uid);
  // The running instance on `socket`: none when nothing listens there (no
  // folder, no socket, nobody accepting), an error when the folder or the
  // server fails the checks above.
  static Result<std::optional<Client>> find(const fs::path& socket);
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // The answer of one call: JSON text or the error text.
  Result<std::string> invoke(std::string_view command, const Payload& payload);
  // The same call with its answer text handed to `take` where it was
  // received (valid during that call only): a long answer is not copied.
  Status invoke_to(std::string_view command, const Payload& payload,
                   const std::function<void(std::string_view)>& take);
  // The same call with its argument as JSON text, sent as it is (checked to
  // be JSON by the caller; its line breaks become blanks).
  Status invoke_text_to(std::string_view command, std::string json_argument,
                        const std::function<void(std::string_view)>& take);
  Status second_start(const std::vector<std::string>& args, const std::string& cwd);
  Status request_exit(int code);
  // The record of a window: label, title, width, height, actions.
  Result<json::Value> window(std::string_view label);
  // Receives every event emitted after `on_following` was called, until the
  // connection ends or `on_event` returns false.
  Status follow_events(const std::function<bool(const Event&)>& on_event,
                       const std::function<void()>& on_following = {});

 private:
  Client(int fd, fs::path socket, uid_t server_uid) : fd_(fd), socket_(std::move(socket)), server_uid_(server_uid) {}
  // Before a request goes out: a new connection in place of one the instance
  // has ended since the last call.
  Status begin_request();
  Result<json::Value> round_trip(const json::Value& request);
  Status send(const json::Value& frame);
  Result<json::Value> receive();
  Status take_answer(const Status& sent, const std::function<void(std::string_view)>& take);
  Result<json::Value> checked_reply(const Status& sent, Result<json::Value> reply);
  int fd_ = -1;
  fs::path socket_;
  uid_t server_uid_ = 0;
  bool used_ = false;  // a request went out on this connection
  // Replies have no limit: any answer the server makes is taken.
  FrameReader reader_{kNoFrameLimit};
  // Room for the start of each reply, kept for the next call.
  std::unique_ptr<char[]> first_;
};

}  // namespace halvo::shell::bridge
