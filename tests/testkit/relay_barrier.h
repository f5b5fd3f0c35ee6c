#pragma once
// A barrier on a TcpRelay (testkit/tcp_relay.h) for tests that show two
// requests under way together: one stand-in holds its answer until the client
// has spoken through the relay, so the answer comes only if the other request
// went out without waiting for it.
//
//   server.on("GET", "/rest/v1/timehalvo", [&](const auto&, auto& reply) {
//     together = halvo::test::wait_for_round_trips(db.relay(), 1);
//     reply.body = "[]";
//   });
#include <chrono>
#include <cstdint>

#include "testkit/tcp_relay.h"

namespace halvo::test {

// Waits until the relay has counted `round_trips` since its last reset_counts(); whether it
// did before `limit` passed (which only bounds a hang).
bool wait_for_round_trips(const TcpRelay& relay, std::uint64_t round_trips,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace halvo::test
