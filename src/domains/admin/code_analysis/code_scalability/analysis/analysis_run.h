#pragma once
// One complete scalability analysis of a folder: collect the files, run the
// requested detectors on each (a file's later methods are skipped once its
// detectors have used 10 seconds), measure every file, derive recommendations
// and refactoring opportunities. Progress goes out as `scalability_analysis`
// events: "Started", per file "InProgress" before and after its detectors
// (or "Error" when it cannot be read), then "Completed", or "Cancelled" when
// a stop request is noticed before a file.
//
// Files are read and their detectors run ahead on the blocking workers; each
// file is then taken up on the calling thread in collection order: its events
// go out, its findings join the lists and its functions meet those of the
// files before it.
//
// The function scan (Regex) compares the functions it finds with those found
// before, in any file: only functions whose bodies are alike by the text
// similarity and the threshold count as duplicates. The fuzzy search (Fuzzy)
// compares the functions within each file.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_scalability/analysis/cancel_slot.h"
#include "domains/admin/code_analysis/code_scalability/analysis/function_scanner.h"
#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"
#include "domains/admin/code_analysis/code_scalability/models/scalability_records.h"
#include "support/result.h"

namespace halvo::time {
class Clock;
}

namespace halvo::code_scalability {

inline constexpr std::string_view kProgressEvent = "scalability_analysis";
inline constexpr std::chrono::seconds kFileBudget{10};

// How a run does its work; within the same budgets the answer is the same on every road.
struct RunRoad {
  bool alone = false;  // every file on the calling thread, none read ahead on the blocking workers,
                       // and the duplicate records made in one stretch
  PairMeasure measure = PairMeasure::bounded;
  // A file's detectors stop once they have used `file_budget`, and its search
  // for duplicates once it has used `search_budget`: on a slow machine fewer
  // pairs are found in time. A comparison of roads gives both roads all the
  // time they need.
  std::chrono::milliseconds file_budget = kFileBudget;
  std::chrono::milliseconds search_budget = kDuplicateSearchBudget;
};

// Fails with the file collection's error text, or with "Analysis was
// cancelled" after a stop request. The events and the result are stamped
// with `clock`'s time.
Result<ScalabilityResult> run_scalability_analysis(const time::Clock& clock, const ScalabilityRequest& request,
                                                   const CancelSlot& cancel = scalability_cancel_slot(),
                                                   RunRoad road = {});

// What a run found, before the advice drawn from it: the result without its
// recommendations and refactoring opportunities, and the structural findings
// they count.
struct ScalabilityFindings {
  ScalabilityResult result;
  std::vector<std::string> structural;
};

// The run up to the advice, with the same events and failures; an answer can be
// written while the advice is made.
Result<ScalabilityFindings> find_scalability_findings(const time::Clock& clock, const ScalabilityRequest& request,
                                                      const CancelSlot& cancel = scalability_cancel_slot(),
                                                      RunRoad road = {});

// Fills in the recommendations and refactoring opportunities of the findings' result.
void add_scalability_advice(ScalabilityFindings& found);

}  // namespace halvo::code_scalability
