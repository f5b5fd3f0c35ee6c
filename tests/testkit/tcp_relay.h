#pragma once
// A loopback TCP relay for tests and benchmarks: it listens on a free port of
// 127.0.0.1, connects each accepted connection to the target, and passes the
// bytes on both ways, holding every chunk `delay` before it goes on (so a
// round trip costs twice the delay, as a service that far away would).
//
//   halvo::test::TcpRelay relay("127.0.0.1", pg_port, std::chrono::milliseconds(30));
//   ... point the client at 127.0.0.1:relay.port() ...
//   relay.counts().connections;   // connections accepted so far
//   relay.counts().round_trips;   // times the client spoke again after the target had
//
// A round trip is counted each time bytes from the client arrive after bytes
// from the target on the same connection (the first bytes of a connection
// count as one): statements sent together in one pipeline are one, a
// statement that waits for the answer of the one before is one more. Every
// connection is served by one thread; the relay stops in its destructor.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace halvo::test {

struct RelayCounts {
  std::uint64_t connections = 0;  // accepted
  std::uint64_t round_trips = 0;  // turns of the client, over all connections
  std::uint64_t bytes_up = 0;     // client to target
  std::uint64_t bytes_down = 0;   // target to client
};

class TcpRelay {
 public:
  TcpRelay(std::string target_host, int target_port,
           std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int port() const;
  RelayCounts counts() const;
  void reset_counts();
  // Holds the first bytes the client sends on each new connection `extra` longer,
  // as setting up a connection to a distant host costs (a TCP handshake: one round
  // trip, 2 x delay; with TLS one or two more). Off (zero) unless asked for.
  void charge_handshakes(std::chrono::milliseconds extra);
  // Connections open through the relay right now.
  int open_connections() const;
  // Closes every open connection (both sides), as a server that drops idle
  // connections would, and returns once they are closed; new connections are
  // still accepted.
  void drop_connections();
  // The far side forgets every open connection without a word, as a server
  // does whose session was dropped while the client's machine slept: the
  // target's side is closed, the client's gets no end of file; whatever the
  // client sends on it afterwards is answered with a reset, as the far
  // machine would, and none of it reaches the target. Returns once done; new
  // connections are relayed as before.
  void forget_connections();
  // Counts from now on how often `needle` goes on to the target, over all
  // connections (a statement's text: how often it reached the server).
  void count_sent(std::string needle);
  std::uint64_t sent(const std::string& needle) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvo::test
