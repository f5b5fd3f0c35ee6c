// The far side of the hosted-road bench job: loopback stand-ins for the outside
// services (Oura, Yazio, Tuya, SwitchBot) and a delaying TCP relay in front of
// each of them and of every target named on the command line (the database, the
// REST server), all holding each chunk the same time in both directions.
//
//   hosted_road --delay-ms 30 --ports-file F [--route NAME=HOST:PORT ...]
//
// Once every relay listens, F holds one line per relay, "NAME PORT" (written
// whole, then renamed into place). Then it reads commands from stdin, one a line,
// and answers each on stdout:
//   reset    every relay's counts back to zero; answers "ok"
//   counts   one line per relay, "NAME CONNECTIONS ROUND_TRIPS BYTES_UP BYTES_DOWN REQUESTS",
//            then "end" (REQUESTS: those the stand-in received, "-" for a route)
// and stops at the end of stdin (or on "quit"). The first bytes of every new
// connection are held one round trip (2 x delay) longer: its TCP handshake. The services' relays are named
// oura, yazio, tuya and switchbot; their bodies follow the services' published
// examples.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "domains/health/oura/fake_oura.h"
#include "domains/health/yazio/fake_yazio.h"
#include "domains/smarthome/tuya/fake_tuya_cloud.h"
#include "testkit/http_server.h"
#include "testkit/tcp_relay.h"

namespace {

using halvo::test::HttpServer;
using halvo::test::TcpRelay;

// Seventeen online lamps and plugs and two offline ones: one page, shorter than a page.
std::string tuya_devices() {
  std::string list;
  for (int i = 0; i < 19; ++i) {
    if (!list.empty()) list += ',';
    list += fmt::format(R"({{"id":"dev{:02}","name":"Device {}","category":"{}","isOnline":{},"room_id":"r1"}})", i,
                        i, i % 2 ? "cz" : "dj", i < 17 ? "true" : "false");
  }
  return R"({"success":true,"t":1,"result":[)" + list + "]}";
}

std::string tuya_properties(int i) {
  return fmt::format(R"({{"success":true,"t":1,"result":{{"properties":[)"
                     R"({{"code":"switch_led","custom_name":"","dp_id":20,"time":1700000000000,"value":{}}},)"
                     R"({{"code":"bright_value","custom_name":"","dp_id":22,"time":1700000000000,"value":{}}}]}}}})",
                     i % 3 ? "true" : "false", 10 * i + 10);
}

const char* kSwitchBotDevices = R"({"statusCode":100,"message":"success","body":{
  "deviceList":[{"deviceId":"500291B269BE","deviceName":"Living Room Humidifier","deviceType":"Humidifier",
                 "enableCloudService":true,"hubDeviceId":"000000000000"},
                {"deviceId":"C271111EC0AB","deviceName":"Meter","deviceType":"Meter","enableCloudService":true,
                 "hubDeviceId":"FA7310762361"}],
  "infraredRemoteList":[{"deviceId":"02-202008110034-13","deviceName":"Living Room TV","remoteType":"TV",
                         "hubDeviceId":"FA7310762361"}]}})";

struct Target {
  std::string name, host;
  int port = 0;
};

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "hosted_road: " << why
            << "\nusage: hosted_road --delay-ms D --ports-file F [--route NAME=HOST:PORT ...]\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  long delay_ms = -1;
  std::string ports_file;
  std::vector<Target> targets;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) usage("missing value after " + a);
    std::string v = argv[++i];
    if (a == "--delay-ms") {
      delay_ms = std::strtol(v.c_str(), nullptr, 10);
    } else if (a == "--ports-file") {
      ports_file = v;
    } else if (a == "--route") {
      auto eq = v.find('='), colon = v.rfind(':');
      if (eq == std::string::npos || colon == std::string::npos || colon < eq) usage("bad route " + v);
      targets.push_back({v.substr(0, eq), v.substr(eq + 1, colon - eq - 1), std::atoi(v.c_str() + colon + 1)});
    } else {
      usage("unknown option " + a);
    }
  }
  if (delay_ms < 0 || ports_file.empty()) usage("--delay-ms and --ports-file are required");
  const std::chrono::milliseconds delay(delay_ms);

  halvo::test::FakeOura oura;
  oura.answer_data("daily_readiness", "",
                   R"({"id":"r1","contributors":{"activity_balance":56,"body_temperature":98,"hrv_balance":75,)"
                   R"("previous_day_activity":null,"previous_night":35,"recovery_index":47,"resting_heart_rate":94,)"
                   R"("sleep_balance":73},"day":"2021-10-27","score":66,"temperature_deviation":-0.2,)"
                   R"("temperature_trend_deviation":0.1,"timestamp":"2021-10-27T00:00:00+00:00"})");
  oura.answer_data("daily_sleep", "",
                   R"({"id":"s1","contributors":{"deep_sleep":57,"efficiency":98,"latency":81,"rem_sleep":20,)"
                   R"("restfulness":54,"timing":84,"total_sleep":60},"day":"2021-10-27","score":63,)"
                   R"("timestamp":"2021-10-27T00:00:00+00:00"})");
  oura.answer_data("daily_activity", "",
                   R"({"id":"a1","class_5_min":"","score":82,"active_calories":1222,"average_met_minutes":1.90625,)"
                   R"("equivalent_walking_distance":20122,"high_activity_met_minutes":444,"high_activity_time":3000,)"
                   R"("steps":9000,"total_calories":3446,"day":"2021-11-26","timestamp":"2021-11-26T04:00:00-08:00"})");

  halvo::test::FakeYazio yazio;
  halvo::test::FakeTuyaCloud tuya;
  tuya.devices_answer(tuya_devices());
  for (int i = 0; i < 17; ++i) tuya.properties_answer(fmt::format("dev{:02}", i), tuya_properties(i));

  HttpServer switchbot;
  switchbot.on("GET", "/v1.1/devices", 200, kSwitchBotDevices);

  struct Relayed {
    std::string name;
    std::unique_ptr<TcpRelay> relay;
    std::function<std::size_t()> requests;
  };
  std::vector<Relayed> relays;
  for (const auto& t : targets) relays.push_back({t.name, std::make_unique<TcpRelay>(t.host, t.port, delay), {}});
  relays.push_back({"oura", std::make_unique<TcpRelay>("127.0.0.1", oura.server().port(), delay),
                    [&] { return oura.server().request_count(); }});
  relays.push_back({"yazio", std::make_unique<TcpRelay>("127.0.0.1", yazio.server.port(), delay),
                    [&] { return yazio.server.request_count(); }});
  relays.push_back({"tuya", std::make_unique<TcpRelay>("127.0.0.1", tuya.server.port(), delay),
                    [&] { return tuya.server.request_count(); }});
  relays.push_back({"switchbot", std::make_unique<TcpRelay>("127.0.0.1", switchbot.port(), delay),
                    [&] { return switchbot.request_count(); }});

  // A new connection to a distant host costs a TCP handshake, one round trip, before
  // its first bytes go out (TLS, one or two more, is left out).
  for (auto& r : relays) r.relay->charge_handshakes(2 * delay);

  {
    const std::string part = ports_file + ".part";
    std::ofstream out(part, std::ios::trunc);
    for (const auto& r : relays) out << r.name << ' ' << r.relay->port() << '\n';
    out.close();
    if (!out) usage("cannot write " + part);
    std::filesystem::rename(part, ports_file);
  }

  std::map<std::string, std::size_t> requests_before;
  auto reset = [&] {
    for (auto& r : relays) {
      r.relay->reset_counts();
      if (r.requests) requests_before[r.name] = r.requests();
    }
  };
  reset();
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "reset") {
      reset();
      std::cout << "ok" << std::endl;
    } else if (line == "counts") {
      for (auto& r : relays) {
        auto c = r.relay->counts();
        std::string requests = r.requests ? std::to_string(r.requests() - requests_before[r.name]) : "-";
        std::cout << fmt::format("{} {} {} {} {} {}\n", r.name, c.connections, c.round_trips, c.bytes_up,
                                 c.bytes_down, requests);
      }
      std::cout << "end" << std::endl;
    } else if (line == "quit") {
      break;
    } else {
      std::cout << "unknown command" << std::endl;
    }
  }
  return 0;
}
