#pragma once
// MIME type of a file by the extension of its final path component.
#include <optional>
#include <string>
#include <string_view>

namespace halvo::db {

// The text after the last dot of the file name, compared case-sensitively with
// png, jpg, jpeg, gif, webp, mp3, wav and ogg. None when the name has no dot,
// only a leading one, is "..", is not valid UTF-8, or the extension is another.
std::optional<std::string> mime_type_for_extension(std::string_view path);

}  // namespace halvo::db
