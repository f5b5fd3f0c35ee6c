#pragma once
// Turning what git prints into text: lossy UTF-8 decoding (every invalid
// sequence becomes U+FFFD) and trimming of Unicode white space at both ends;
// the two shapes of git's NUL-separated output; and file names as the
// answers carry them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvo::git {

std::string decode_lossy(std::string_view bytes);
std::string_view trim_white_space(std::string_view text);
// The two together: what the runners answer.
std::string decoded_trimmed(std::string_view bytes);

// The entries of a listing whose entries git ends with a NUL (`ls-files -z`):
// each as git wrote it, in order; empty ones are left out.
std::vector<std::string_view> nul_listing(std::string_view out);

// Where a format puts the NUL of each field: after it ("%H%x00%s%x00"), or
// before it ("%x00%H%x00%an%x00", the last field being what git prints after
// the format, such as a change summary).
enum class NulAt { field_end, field_start };

// Records of `fields` fields each: every field of the whole records, in order
// (a multiple of `fields`), each as git wrote it but for the line break git
// puts between two records, which is not part of the next record's first
// field. What lies outside the fields (the rest after the last NUL that ends
// one, the text before the first NUL that starts one) and a record cut short
// are no record.
std::vector<std::string_view> nul_records(std::string_view out, std::size_t fields, NulAt nul = NulAt::field_end);

// A name in git's C-quoted form, as git prints a path that needs quoting
// (core.quotePath): in double quotes, `"` and `\` escaped, \a \b \t \n \v
// \f \r for those controls and three octal digits for every other control
// byte and every byte from 0x7F up ("caf\351.txt").
std::string c_quoted(std::string_view bytes);
// The name a whole C-quoted text stands for; none where the text is no such
// form (no quotes around it, an unescaped quote inside, an unknown escape).
std::optional<std::string> c_unquoted(std::string_view text);

// A file name git gave as bytes (the -z forms) as the answers carry it: as
// it is where it is UTF-8, else in git's C-quoted form, what `git status`
// shows for it. A UTF-8 name that itself reads as the shown form of another
// name is given quoted too, so that each shown form names exactly one file.
std::string shown_path(std::string_view bytes);
// The inverse, for names the front end sends back: the bytes git knows a
// shown name by; every other text is the name itself.
std::string path_from_shown(std::string_view shown);

}  // namespace halvo::git
