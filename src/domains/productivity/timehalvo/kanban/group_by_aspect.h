#pragma once
// The open tasks (status not exactly "Done") grouped by aspect key, each list
// in the order sent.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domains/productivity/timehalvo/kanban/task.h"

namespace halvo::kanban {

// The workspace shown for a task without one.
inline constexpr std::string_view kNoWorkspace = "(No Workspace)";

struct GroupedTask {
  std::string task;
  double score = 0;
  std::optional<std::string> deadline;  // "%Y-%m-%d"
  std::string workspace;
  std::string id;
  std::optional<std::string> status;
};

std::map<std::string, std::vector<GroupedTask>> group_by_aspect(const std::vector<GroupedTaskInput>& tasks);

}  // namespace halvo::kanban

HALVO_JSON_EXTERN_RECORD_OF(halvo::kanban, GroupedTask, HALVO_FIELDS(task, score, deadline, workspace, id, status));
