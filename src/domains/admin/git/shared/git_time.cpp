/*
 * Hands the time to one of two formatters, chosen by the wanted UTC suffix.
 */
#include "domains/admin/git/shared/git_time.h"

#include "support/time/clock.h"
#include "support/time/format.h"

namespace halvo::git {

std::string rfc3339_utc(UtcTime t, UtcSuffix suffix) {
  return suffix == UtcSuffix::z ? time::to_rfc3339_z(t) : time::to_rfc3339(t);
}

}  // namespace halvo::git
