#pragma once
// The signing values made ready for the bundler. Once armed, the bundler's
// child process (and no other) gets them as VESSA_SIGNING_PRIVATE_KEY and
// VESSA_SIGNING_PRIVATE_KEY_PASSWORD; they never enter the process
// environment, which every child would inherit. They stay armed until the
// program ends or they are armed again.
#include <map>
#include <string>

#include "support/result.h"

namespace halvo::build {

inline constexpr char kSigningKeyVariable[] = "VESSA_SIGNING_PRIVATE_KEY";
inline constexpr char kSigningPasswordVariable[] = "VESSA_SIGNING_PRIVATE_KEY_PASSWORD";

// Reads both stored values; when both are present arms them and answers
// true, else answers false and changes nothing. A store failure is passed on;
// a value holding a NUL character (no environment can carry it) is refused.
Result<bool> arm_bundler_signing();

// The two variables for the bundler's command, empty while nothing is armed.
std::map<std::string, std::string> bundler_signing_variables();

// Forgets the armed values (for tests).
void disarm_bundler_signing();

}  // namespace halvo::build
