#pragma once
// A task of the front end's board, as the task views read it. Each view reads
// its own form of the record (the key sets and the order of the array form
// differ); every form holds the same members in memory.
//
//   member     JSON                      absent or null
//   id, task   text, required            the argument fails
//   aspect     text                      no aspect
//   workspace  text                      no workspace (not read by the top tasks)
//   score      number                    no score
//   deadline   "%Y-%m-%d" date text      no deadline
//   status     text                      no status ("Done" marks a finished task)
#include <cstdint>
#include <optional>
#include <string>

#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo::kanban {

enum class TaskForm { top, grouped, matched };

template <TaskForm F>
struct BasicTask {
  std::string id;
  std::string task;
  std::optional<std::string> aspect;
  std::optional<std::string> workspace;
  std::optional<double> score;
  std::optional<time::Date> deadline;
  std::optional<std::string> status;
};

// id, task, aspect, score, deadline, status
using TopTaskInput = BasicTask<TaskForm::top>;
// id, task, aspect, score, deadline, workspace, status
using GroupedTaskInput = BasicTask<TaskForm::grouped>;
// id, task, aspect, workspace, score, deadline, status
using MatchTaskInput = BasicTask<TaskForm::matched>;

// The aspect key of a task without aspect, and the status that marks a finished one.
inline constexpr std::string_view kOtherAspect = "Other";
inline constexpr std::string_view kDoneStatus = "Done";

// A deadline: null gives none, a text must be a "%Y-%m-%d" date (the date reader's reason otherwise).
Result<std::optional<time::Date>> read_deadline(const json::Value& v);
json::Value deadline_value(const std::optional<time::Date>& d);

// x truncated toward zero; beyond the range of the type, the nearest bound; NaN gives 0.
std::int64_t saturating_i64(double x);

}  // namespace halvo::kanban

namespace halvo::kanban::detail {
template <class T>
constexpr auto deadline_field() {
  return json::field("deadline", &T::deadline).read_with(&read_deadline).write_with(&deadline_value).or_default();
}
}  // namespace halvo::kanban::detail

template <>
struct halvo::json::Record<halvo::kanban::TopTaskInput> {
  using C = halvo::kanban::TopTaskInput;
  static constexpr std::string_view name = "Task";
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(id, task, aspect, score),
                                                 halvo::kanban::detail::deadline_field<C>(), HALVO_FIELDS(status));
};
HALVO_JSON_EXTERN_RECORD(halvo::kanban::TopTaskInput);

template <>
struct halvo::json::Record<halvo::kanban::GroupedTaskInput> {
  using C = halvo::kanban::GroupedTaskInput;
  static constexpr std::string_view name = "Task";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELDS(id, task, aspect, score), halvo::kanban::detail::deadline_field<C>(),
                      HALVO_FIELDS(workspace, status));
};
HALVO_JSON_EXTERN_RECORD(halvo::kanban::GroupedTaskInput);

template <>
struct halvo::json::Record<halvo::kanban::MatchTaskInput> {
  using C = halvo::kanban::MatchTaskInput;
  static constexpr std::string_view name = "Task";
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(id, task, aspect, workspace, score),
                                                 halvo::kanban::detail::deadline_field<C>(), HALVO_FIELDS(status));
};
HALVO_JSON_EXTERN_RECORD(halvo::kanban::MatchTaskInput);
