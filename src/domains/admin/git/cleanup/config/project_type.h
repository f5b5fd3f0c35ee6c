#pragma once
// The kinds of project the clean-up tool knows. On the wire each is its name
// as a JSON string ("CSharp"); read also from an object with that single key
// and a null value.
#include <array>
#include <string_view>
#include <utility>

#include "support/json/json.h"

namespace halvo::cleanup {

enum class ProjectType { Node, Python, Rust, Go, PHP, Java, CSharp, Swift, Unknown };

}  // namespace halvo::cleanup

template <>
struct halvo::json::EnumNames<halvo::cleanup::ProjectType> {
  using P = halvo::cleanup::ProjectType;
  static constexpr std::array<std::pair<P, std::string_view>, 9> values{{{P::Node, "Node"},
                                                                         {P::Python, "Python"},
                                                                         {P::Rust, "Rust"},
                                                                         {P::Go, "Go"},
                                                                         {P::PHP, "PHP"},
                                                                         {P::Java, "Java"},
                                                                         {P::CSharp, "CSharp"},
                                                                         {P::Swift, "Swift"},
                                                                         {P::Unknown, "Unknown"}}};
};
