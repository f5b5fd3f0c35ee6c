#pragma once
// One release of the developed project: the pre-release checks, the new
// version written into the version files, the changelog entry, the release
// commit, its tag, and the push of the current branch with the tags. The
// process runs in the back-end folder "src-vessa"; the version files and the
// changelog lie one folder up, and the commit is made there.
//
// A failure that ends the run is the error; failures after which the run
// goes on are texts in the result's `errors` (the result's `success` is false
// then) or, for steps left out, in `warnings`. Nothing done is undone.
#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// "A release is already running" while another run has not ended.
Result<ReleaseResult> run_release(const Outside& outside, const ReleaseConfig& config);

}  // namespace halvo::release
