#pragma once
// Turning what git prints into text: lossy UTF-8 decoding (every invalid
// sequence becomes U+FFFD) and trimming of Unicode white space at both ends.
#include <string>
#include <string_view>

namespace halvo::git {

std::string decode_lossy(std::string_view bytes);
std::string_view trim_white_space(std::string_view text);
// The two together: what the runners answer.
std::string decoded_trimmed(std::string_view bytes);

}  // namespace halvo::git
