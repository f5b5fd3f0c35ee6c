#include "domains/admin/scripts/git/shared/git_output.h"

#include "support/text/text.h"

namespace halvo::git {

std::string decode_lossy(std::string_view bytes) { return text::from_utf8_lossy(bytes); }

std::string_view trim_white_space(std::string_view s) { return text::trim(s); }

std::string decoded_trimmed(std::string_view bytes) { return std::string(text::trim(text::from_utf8_lossy(bytes))); }

}  // namespace halvo::git
