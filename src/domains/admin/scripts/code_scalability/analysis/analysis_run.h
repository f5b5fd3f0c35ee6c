#pragma once
// One complete scalability analysis of a folder: collect the files, run the
// requested detectors on each (a file's later methods are skipped once it has
// used 10 seconds), measure every file, derive recommendations and
// refactoring opportunities. Progress goes out as `scalability_analysis`
// events: "Started", per file "InProgress" before and after its detectors
// (or "Error" when it cannot be read), then "Completed", or "Cancelled" when
// a stop request is noticed before a file.
//
// The function scan (Regex) compares the functions it finds with those found
// before, in any file: only functions whose bodies are alike by the text
// similarity and the threshold count as duplicates. The fuzzy search (Fuzzy)
// compares the functions within each file.
#include <string_view>

#include "domains/admin/scripts/code_scalability/analysis/cancel_slot.h"
#include "domains/admin/scripts/code_scalability/models/scalability_records.h"
#include "support/result.h"

namespace halvo::scalability {

inline constexpr std::string_view kProgressEvent = "scalability_analysis";

// Fails with the file collection's error text, or with "Analysis was
// cancelled" after a stop request.
Result<ScalabilityResult> run_scalability_analysis(const ScalabilityRequest& request,
                                                   const CancelSlot& cancel = scalability_cancel_slot());

}  // namespace halvo::scalability
