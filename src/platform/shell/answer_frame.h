#pragma once
// The short road for the frame an invoke is answered with: a server writes a
// successful answer as {"ok":true,"value":"<answer text>"}, so a frame of
// exactly that form gives its answer text by undoing the string's escapes in
// place, in the frame's own bytes, instead of parsing a copy of it into a
// value and copying the text out again.
//
// Anything else (another form, spacing, a malformed escape, a surrogate
// escape, a control character, invalid UTF-8) is left untouched and answered
// with none: the caller reads such a frame through the JSON layer, whose
// answer and error texts stay the ones that count.
#include <cstddef>
#include <optional>
#include <string_view>

namespace halvo::shell::bridge {

std::optional<std::string_view> answer_in_place(char* frame, std::size_t length);

}  // namespace halvo::shell::bridge
