#include "domains/smarthome/tuya/api/device_endpoints.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "domains/smarthome/tuya/api/tuya_signing.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "support/time/calendar.h"

namespace halvo::tuya {
namespace {

std::optional<std::string> text_member(const json::Value& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

TuyaDeviceType type_of_category(std::string_view c) {
  using T = TuyaDeviceType;
  static const std::pair<std::string_view, T> table[] = {
      {"dj", T::Light},   {"dd", T::Light},    {"fwl", T::Light},      {"cz", T::Switch}, {"kg", T::Switch},
      {"wsdcg", T::Sensor}, {"hjjcy", T::Sensor}, {"sp", T::Camera},   {"ms", T::Lock},   {"wk", T::Thermostat},
      {"cl", T::Curtain}, {"fs", T::Fan}};
  for (const auto& [code, type] : table)
    if (code == c) return type;
  return T::Other;
}

}  // namespace

std::string properties_path(std::string_view device_id) {
  return "/v2.0/cloud/thing/" + text::percent_encode(device_id) + "/shadow/properties";
}

std::string issue_path(std::string_view device_id) { return properties_path(device_id) + "/issue"; }

TuyaDeviceProperties read_device_properties(const json::Value& result, std::string device_id,
                                            std::uint64_t now_seconds) {
  TuyaDeviceProperties p;
  p.device_id = std::move(device_id);
  p.last_update = now_seconds;
  if (!result.is_object()) return p;
  auto list = result.find("properties");
  if (list == result.end() || !list->is_array()) return p;
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    auto code = text_member(element, "code");
    if (!code) continue;
    auto value = element.find("value");
    bool has = value != element.end();
    if (*code == "bright_value") {
      p.value = has && value->is_number() ? std::optional<double>(value->get<double>()) : std::nullopt;
    } else if (*code == "switch_led") {
      p.state = has && value->is_boolean() && value->get<bool>();
    }
  }
  return p;
}

Result<TuyaDeviceProperties> get_device_properties(const TuyaClient& client, std::string_view device_id) {
  if (!client.check_properties_rate_limit()) return fail("Rate limit exceeded for properties API calls");
  if (!client.access_token()) return fail("No access token available");
  HALVO_ASSIGN_OR_RETURN(auto text, client.send_signed("GET", properties_path(device_id), "", true));
  HALVO_ASSIGN_OR_RETURN(auto answer, json::from_text<TuyaApiResponse<json::Value>>(text));
  if (!answer.success) return fail("Failed to get device properties: " + text::quoted_start(answer.error_msg.value_or("")));
  return read_device_properties(answer.result.value_or(json::Value()), std::string(device_id),
                                static_cast<std::uint64_t>(std::max(0LL, time::unix_seconds(client.clock().now()))));
}

std::optional<TuyaDevice> map_cloud_device(const json::Value& element) {
  if (!element.is_object()) return std::nullopt;
  auto id = text_member(element, "id");
  auto category = text_member(element, "category");
  if (!id || !category) return std::nullopt;
  TuyaDevice d;
  d.id = std::move(*id);
  d.name = text_member(element, "customName").value_or(text_member(element, "name").value_or("Unknown Device"));
  d.device_type = type_of_category(*category);
  auto online = element.find("isOnline");
  d.status = online != element.end() && online->is_boolean() && online->get<bool>() ? TuyaDeviceStatus::Online
                                                                                     : TuyaDeviceStatus::Offline;
  d.room = text_member(element, "room_id");
  d.ip = text_member(element, "ip");
  d.mac = text_member(element, "mac");
  d.version = text_member(element, "version");
  return d;
}

namespace {

// One page of the list: its elements as the cloud wrote them.
Result<std::vector<json::Value>> device_page(const TuyaClient& client, const std::optional<std::string>& last_id) {
  if (!client.check_devices_rate_limit()) return fail("Rate limit exceeded for devices API calls");
  if (!client.access_token()) return fail("No access token available");
  HALVO_ASSIGN_OR_RETURN(auto text, client.send_signed("GET", device_page_path(last_id), "", true));
  HALVO_ASSIGN_OR_RETURN(auto answer, json::from_text<TuyaApiResponse<std::vector<json::Value>>>(text));
  if (!answer.success) {
    std::optional<std::string> code = answer.error_code;
    if (!code && answer.numeric_code) code = std::to_string(*answer.numeric_code);
    std::optional<std::string> msg = answer.error_msg ? answer.error_msg : answer.message;
    return fail("Failed to get devices: code=" + text::debug_optional(code) + " msg=" + text::debug_optional(msg));
  }
  return std::move(answer.result).value_or(std::vector<json::Value>{});
}

// The id the next page starts after: that of the page's last element with one.
std::optional<std::string> last_device_id(const std::vector<json::Value>& page) {
  for (auto it = page.rbegin(); it != page.rend(); ++it)
    if (it->is_object())
      if (auto id = text_member(*it, "id")) return id;
  return std::nullopt;
}

}  // namespace

std::string device_page_path(const std::optional<std::string>& last_id) {
  std::vector<std::pair<std::string_view, std::string>> query{{"page_size", std::to_string(kDevicePageSize)}};
  if (last_id) query.emplace_back("last_id", *last_id);
  return path_with_query(kDeviceListPath, std::move(query));
}

Result<std::vector<TuyaDevice>> list_devices(const TuyaClient& client) {
  std::vector<json::Value> elements;
  std::optional<std::string> last_id;
  std::set<std::string> cursors;
  for (std::size_t pages = 0;; ++pages) {
    if (pages == kMaxDevicePages)
      return fail(fmt::format("Paging stopped: more than {} pages of {} devices", kMaxDevicePages, kDevicePageSize));
    HALVO_ASSIGN_OR_RETURN(auto page, device_page(client, last_id));
    const std::size_t count = page.size();
    auto next = count >= kDevicePageSize ? last_device_id(page) : std::nullopt;
    std::move(page.begin(), page.end(), std::back_inserter(elements));
    if (count < kDevicePageSize) break;
    if (!next) return fail(fmt::format("Paging stopped: a page of {} devices holds no device id", count));
    if (!cursors.insert(*next).second)
      return fail("Paging stopped: the page after last_id " + text::debug_quote(text::quoted_start(*last_id)) +
                  " ends where an earlier page ended");
    last_id = std::move(next);
  }
  std::vector<TuyaDevice> devices;
  for (const auto& element : elements)
    if (auto d = map_cloud_device(element)) devices.push_back(std::move(*d));
  for (auto& d : devices) {
    if (d.status != TuyaDeviceStatus::Online) continue;
    if (auto p = get_device_properties(client, d.id)) {
      d.state = p->state;
      d.value = p->value;
    }
  }
  return devices;
}

std::string command_body(const std::vector<TuyaCommand>& commands) {
  json::Value inner = json::Value::object();  // keys in ascending byte order
  for (const auto& c : commands) inner[c.code] = c.value;
  return "{\"properties\":" + json::quote(json::write(inner)) + "}";
}

Status issue_device_commands(const TuyaClient& client, std::string_view device_id,
                             const std::vector<TuyaCommand>& commands) {
  if (!client.check_control_rate_limit()) return fail("Rate limit exceeded for control API calls");
  if (!client.access_token()) return fail("No access token available");
  HALVO_ASSIGN_OR_RETURN(auto text, client.send_signed("POST", issue_path(device_id), command_body(commands), true));
  HALVO_ASSIGN_OR_RETURN(auto answer, json::from_text<TuyaApiResponse<json::Value>>(text));
  if (!answer.success) return fail("Failed to control device: " + text::quoted_start(answer.error_msg.value_or("")));
  return {};
}

}  // namespace halvo::tuya

HALVO_JSON_RECORD_INSTANCE(halvo::tuya::TuyaDeviceProperties);
