#pragma once
// git finds no repository where it was asked. The error layer knows no git:
// to it this is NotFound (no repository where one was asked for), and the git
// tools say it in their own words through not_a_repository. A caller tells it
// by its kind only where it is the only NotFound that can arrive (a branch or
// a revision git does not have is NotFound too).
#include <string>
#include <utility>

#include "support/result.h"

namespace halvo::git {

inline constexpr ErrorKind kNotARepositoryKind = ErrorKind::NotFound;

// "Kein Git-Repository", "Git repository not found or invalid: PATH", ...: the room's text, of that kind.
inline Error not_a_repository(std::string text) { return Error(kNotARepositoryKind, std::move(text)); }

}  // namespace halvo::git
