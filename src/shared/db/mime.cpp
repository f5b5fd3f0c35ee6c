/*
 * Looks up a file's MIME type from its path alone, without opening the file: the path is cut down
 * to its last component, and the text after that name's last dot is matched exactly against a
 * small table.
 */
#include "shared/db/mime.h"

#include <array>
#include <utility>

#include "support/text/text.h"

namespace halvo::db {

std::optional<std::string> mime_type_for_extension(std::string_view path) {
  // The final component; trailing separators and "." components do not count.
  while (true) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // "a/b.png/./" loses "/", then "/.", and leaves "a/b.png".
    if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(2);
      continue;
    }
    break;
  }
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  // A leading dot marks a hidden file, so ".png" has no extension, while ".a.png" has one.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view ext = name.substr(dot + 1);
  if (!text::is_valid_utf8(ext)) return std::nullopt;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTable{{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
  }};
  for (const auto& [e, type] : kTable) {
    if (e == ext) return std::string(type);
  }
  return std::nullopt;
}

}  // namespace halvo::db
