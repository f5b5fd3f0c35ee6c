// The date and time readers. The first byte picks a pattern for the pattern
// readers; the rest is the text. No crash, whatever the input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/time/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace t = halvo::time;
  static constexpr std::array<std::string_view, 8> patterns{
      "%Y-%m-%d", "%H:%M", "%Y-%m-%dT%H:%M:%S%.f", "%d.%m.%Y %H:%M", "%j %Y", "%F %T", "%e/%m/%Y %R", "%Y%m%d%H%M%S%f"};
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string_view pattern = patterns[size ? data[0] % patterns.size() : 0];
  std::string_view text = size ? all.substr(1) : all;

  (void)t::parse_date(text, pattern);
  (void)t::parse_time(text, pattern);
  (void)t::parse_naive_datetime(text, pattern);
  (void)t::parse_date_strict(text);
  (void)t::parse_time_strict(text);
  (void)t::parse_rfc3339(text);
  (void)t::parse_rfc3339_lenient(text);
  (void)t::parse_db_timestamptz(text);
  (void)t::parse_db_timestamp(text);
  // The text as a pattern of its own.
  (void)t::parse_naive_datetime("2024-05-01 09:00:00", text);
  (void)t::parse_date("2024-05-01", text);
  return 0;
}
