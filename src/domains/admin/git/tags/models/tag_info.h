#pragma once
// One tag with its object names, dates, texts and where it exists.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/json/value.h"

namespace halvo::tags {

using TagTime = std::chrono::sys_seconds;

struct TagInfo {
  std::string name;
  std::string commit_hash;
  std::string full_commit_hash;
  std::optional<TagTime> created_at;
  std::optional<TagTime> creator_date;
  std::optional<std::string> message;
  std::optional<std::string> subject;
  std::optional<std::string> author;
  std::optional<std::string> creator;
  bool is_annotated = false;
  bool is_local = false;
  bool is_remote = false;
  std::optional<std::uint64_t> size;

  static TagInfo name_only(std::string name) {
    TagInfo t;
    t.name = std::move(name);
    return t;
  }
};

// Keys in declaration order.
json::OrderedValue to_json(const TagInfo& tag);

}  // namespace halvo::tags
