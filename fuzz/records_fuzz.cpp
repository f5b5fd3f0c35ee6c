// The service answer records through the record layer: Tuya and SwitchBot
// answers, the Oura day rows, the Withings and Yazio records. The first byte
// picks the type, the rest is the JSON text. No crash; what reads is written,
// and a written text that reads again writes the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/health/oura/records/oura_records.h"
#include "domains/health/withings/measurement.h"
#include "domains/health/yazio/types/consumed_records.h"
#include "domains/health/yazio/types/goals_records.h"
#include "domains/health/yazio/types/product_records.h"
#include "domains/health/yazio/types/summary_records.h"
#include "domains/health/yazio/types/token_response.h"
#include "domains/smarthome/switchbot/command/switchbot_records.h"
#include "domains/smarthome/tuya/models/tuya_records.h"

namespace {

namespace json = halvo::json;

template <class T>
void round_trip(std::string_view text) {
  auto first = json::from_text<T>(text);
  if (!first) return;
  std::string written = json::to_text(*first);
  auto again = json::from_text<T>(written);
  if (!again) return;  // a value written as null (an infinity) may not read where it is required
  if (json::to_text(*again) != written) {
    fprintf(stderr, "written record changes when read again:\n%s\n%s\n", written.c_str(), json::to_text(*again).c_str());
    std::abort();
  }
}

void oura_rows(std::string_view text) {
  auto rows = halvo::oura::read_daily_oura_records_text(text);
  if (!rows) return;
  std::string written = "[";
  for (const auto& r : *rows) written += (written.size() > 1 ? "," : "") + halvo::oura::write_daily_oura_record(r);
  written += "]";
  auto again = halvo::oura::read_daily_oura_records_text(written);
  if (!again) return;
  std::string rewritten = "[";
  for (const auto& r : *again) rewritten += (rewritten.size() > 1 ? "," : "") + halvo::oura::write_daily_oura_record(r);
  rewritten += "]";
  if (rewritten != written) std::abort();
}

const std::vector<std::function<void(std::string_view)>>& readers() {
  using namespace halvo;
  static const std::vector<std::function<void(std::string_view)>> all{
      round_trip<tuya::TuyaDevice>,
      round_trip<std::vector<tuya::TuyaCommand>>,
      round_trip<tuya::AutoRefreshConfig>,
      round_trip<tuya::AutoRefreshStatus>,
      round_trip<switchbot::SwitchBotResponse<switchbot::SwitchBotDevicesBody>>,
      round_trip<switchbot::SwitchBotResponse<switchbot::SwitchBotDeviceStatus>>,
      oura_rows,
      [](std::string_view t) { (void)oura::read_row_list_text(t); },
      [](std::string_view t) {
        if (auto v = json::parse(t)) (void)oura::read_daily_oura_record_value(*v);
      },
      round_trip<withings::WithingsMeasurement>,
      round_trip<std::vector<withings::WithingsMeasurementRequest>>,
      round_trip<withings::WithingsSyncRequest>,
      round_trip<yazio::UserConsumedItemsResponse>,
      round_trip<yazio::UserGoals>,
      round_trip<yazio::User>,
      round_trip<yazio::Product>,
      round_trip<yazio::UserDailySummary>,
      round_trip<yazio::TokenResponse>,
  };
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& all = readers();
  all[data[0] % all.size()](std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
