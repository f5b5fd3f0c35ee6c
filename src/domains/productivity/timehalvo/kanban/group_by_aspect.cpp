/*
 * Sorts the open tasks into a map by aspect in one pass, filling missing values with display
 * defaults.
 */
#include "domains/productivity/timehalvo/kanban/group_by_aspect.h"

#include "support/time/format.h"

namespace halvo::kanban {

std::map<std::string, std::vector<GroupedTask>> group_by_aspect(const std::vector<GroupedTaskInput>& tasks) {
  std::map<std::string, std::vector<GroupedTask>> groups;
  for (const auto& t : tasks) {
    // A task without a status differs from "Done" and stays, as does "done" in lower case.
    if (t.status == kDoneStatus) continue;
    // The group is created by its first open task, so none is empty.
    groups[t.aspect.value_or(std::string(kOtherAspect))].push_back(
        {.task = t.task,
         .score = t.score.value_or(0.0),
         .deadline = t.deadline ? std::optional<std::string>(time::format_date(*t.deadline)) : std::nullopt,
         .workspace = t.workspace.value_or(std::string(kNoWorkspace)),
         .id = t.id,
         .status = t.status});
  }
  return groups;
}

}  // namespace halvo::kanban

HALVO_JSON_RECORD_INSTANCE(halvo::kanban::GroupedTask);
