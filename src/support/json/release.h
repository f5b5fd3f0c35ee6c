#pragma once
// Letting a tree go without more memory than it holds. The JSON library's own
// destructor first moves the children of every array and object it meets
// into a list of its own, so that a long array is briefly held twice (16
// bytes more for each of its values); release() takes the values apart from
// the back instead, keeping no more than the path to the one it is at.
#include <nlohmann/json.hpp>

namespace halvo::json {

// Frees the whole of `value` (a json::Value), which is null afterwards.
void release(nlohmann::json& value) noexcept;

}  // namespace halvo::json
