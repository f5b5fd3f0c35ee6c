// The `.env` reader: whatever the text, no crash; names it gives are made of
// the characters a name may hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/env/dotenv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto contents = halvo::env::parse_dotenv(text);
  for (const auto& [name, value] : contents.variables) {
    if (name.empty()) std::abort();
    for (unsigned char c : name)
      if (!(std::isalnum(c) || c == '_' || c == '.')) std::abort();
  }
  return 0;
}
