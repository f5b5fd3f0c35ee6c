// The URL parser. What parses serialises to a URL that parses to the
// same serialisation (the standard's idempotence).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/http/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto url = halvo::http::parse_url(text);
  if (!url) return 0;
  std::string href = url->href();
  (void)url->pathname();
  auto again = halvo::http::parse_url(href);
  if (!again || again->href() != href) std::abort();
  return 0;
}
