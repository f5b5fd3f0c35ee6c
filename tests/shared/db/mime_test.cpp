#include "shared/db/mime.h"

#include <gtest/gtest.h>

namespace halvo::db {
namespace {

TEST(MimeType, ByLastExtensionOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"sky.png", "image/png"},       {"a/b/photo.jpg", "image/jpeg"}, {"x.jpeg", "image/jpeg"},
      {"x.gif", "image/gif"},         {"x.webp", "image/webp"},       {"song.mp3", "audio/mpeg"},
      {"x.wav", "audio/wav"},         {"x.ogg", "audio/ogg"},         {"archive.tar.png", "image/png"},
      {"PHOTO.JPG", nullptr},         {"noext", nullptr},             {".png", nullptr},
      {"dir.png/..", nullptr},        {"x.", nullptr},                {"x.bmp", nullptr},
      {"/abs/dir/", nullptr},         {"x.\xFF", nullptr},            {"dir/pic.png/", "image/png"},
  };
  for (const auto& [path, want] : cases) {
    const auto got = mime_type_for_extension(path);
    if (want == nullptr) {
      EXPECT_FALSE(got) << path << " -> " << *got;
    } else {
      EXPECT_EQ(got, want) << path;
    }
  }
}

}  // namespace
}  // namespace halvo::db
