#pragma once
// A loopback server that never answers, as a host that takes the connection
// but whose service does not reply (a database behind a VPN not yet up, a
// frozen machine): it accepts every connection, reads nothing and sends
// nothing, and holds it until release() or its destructor; afterwards
// connections to its port are refused.
//
//   halvo::test::SilentServer silent;
//   ... point the client at 127.0.0.1:silent.port() ...
//   silent.wait_for_connections(1);   // the client is waiting now
//   silent.release();                 // its connection ends; the next is refused
#include <chrono>
#include <cstddef>
#include <memory>

namespace halvo::test {

class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const;
  // Connections accepted since start.
  std::size_t connections() const;
  // Waits until `count` connections were accepted; false when `limit` (a
  // bound on a hang only) passed first.
  bool wait_for_connections(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // Closes every held connection and stops listening.
  void release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvo::test
