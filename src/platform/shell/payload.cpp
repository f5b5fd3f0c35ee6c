#include "platform/shell/payload.h"

namespace halvo::shell {
namespace {

// A light payload: at most this many values, none a text longer than this.
constexpr std::size_t kLightValues = 64, kLightText = 64 * 1024;

bool light_value(const json::Value& v, std::size_t& left) {
  if (left == 0) return false;
  --left;
  switch (v.type()) {
    case json::Value::value_t::string:
      return v.get_ref<const std::string&>().size() <= kLightText;
    case json::Value::value_t::array:
      for (const auto& e : v)
        if (!light_value(e, left)) return false;
      return true;
    case json::Value::value_t::object:
      for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key().size() > kLightText || !light_value(it.value(), left)) return false;
      return true;
    case json::Value::value_t::binary:
      return v.get_binary().size() <= kLightText;
    default:
      return true;
  }
}

}  // namespace

bool Payload::light() const {
  if (auto* b = std::get_if<Bytes>(&body_)) return b->data.size() <= kLightText;
  std::size_t left = kLightValues;
  return light_value(std::get<json::Value>(body_), left);
}

}  // namespace halvo::shell
