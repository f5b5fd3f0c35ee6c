// The affirmation commands over the shared affirmation service (`affirmationService`).
#include "domains/productivity/lumen_day/register.h"
#include "domains/productivity/lumen_day/core/affirmation_service.h"
#include "domains/productivity/lumen_day/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::lumen_day {
namespace {

using shell::Call;

// The type is fixed at compile time, so each command name has its own instance and the caller has
// no type to send.
template <AffirmationType Type>
Result<std::string> list_affirmations(Call& call) {
  // The lookup gives a Result around a handle to the service, hence (*service)-> below; the check
  // has to come before that first use.
  auto service = call.state<AffirmationService>("affirmationService");
  HALVO_TRY(service);
  return shell::answer_result((*service)->get_affirmations_by_type(Type));
}

template <AffirmationType Type>
Result<std::string> random_affirmation(Call& call) {
  auto service = call.state<AffirmationService>("affirmationService");
  HALVO_TRY(service);
  auto picked = (*service)->pick_random_affirmation(Type);
  HALVO_TRY(picked);
  // Having nothing to pick is no failure: an empty optional gives an answer without a value. The
  // first star opens the Result, the second the optional.
  return *picked ? shell::answer(**picked) : shell::answer();
}

Result<std::string> create_affirmation(Call& call) {
  auto service = call.state<AffirmationService>("affirmationService");
  HALVO_TRY(service);
  auto req = call.arg<AffirmationCreateRequest>("req");
  HALVO_TRY(req);
  // Checked before the record is made, so an unknown type stores nothing. Here it fails the
  // command, while the batch below skips it.
  auto type = parse_affirmation_type(req->affirmation_type);
  if (!type) return fail("Invalid affirmation type");
  auto record = new_affirmation(req->text, *type, (*service)->clock());
  HALVO_TRY((*service)->insert_affirmation(record));
  // Answers with the record built above, not with a row read back from the table.
  return shell::answer(record);
}

// Skips requests of an unknown type; the first failing insert ends the batch.
Result<std::string> batch_create_affirmations(Call& call) {
  auto service = call.state<AffirmationService>("affirmationService");
  HALVO_TRY(service);
  // The whole list is decoded first, so a list that cannot be read fails the command before
  // anything is inserted.
  auto requests = call.arg<std::vector<AffirmationCreateRequest>>("affirmations");
  HALVO_TRY(requests);
  // Example: of three requests whose second has an unknown type, the first and third are inserted
  // and the command still succeeds. An empty list succeeds without an insert.
  for (const auto& req : *requests) {
    auto type = parse_affirmation_type(req.affirmation_type);
    if (!type) continue;
    // Inserts run one at a time and nothing here takes back earlier ones: when the third fails,
    // the first two have already gone through.
    if (auto saved = (*service)->insert_affirmation(new_affirmation(req.text, *type, (*service)->clock())); !saved)
      return fail(saved.error());
  }
  return shell::answer();
}

Result<std::string> update_affirmation(Call& call) {
  auto service = call.state<AffirmationService>("affirmationService");
  HALVO_TRY(service);
  auto id = call.arg<std::string>("id");
  HALVO_TRY(id);
  // Both arguments are read before the update, so a missing text changes nothing.
  auto text = call.arg<std::string>("newText");
  HALVO_TRY(text);
  HALVO_TRY((*service)->update_affirmation_text(*id, *text));
  return shell::answer();
}

Result<std::string> delete_affirmation(Call& call) {
  auto service = call.state<AffirmationService>("affirmationService");
  HALVO_TRY(service);
  auto id = call.arg<std::string>("id");
  HALVO_TRY(id);
  HALVO_TRY((*service)->remove_affirmation(*id));
  return shell::answer();
}

}  // namespace

// Each row lists in braces what its handler reads: `state` for the shared service, `arg` for a
// value the caller sends. The handlers look these up by name themselves, so a name changed here
// has to change there too.
void register_affirmation_commands(shell::Dispatcher& d) {
  shell::Room room(d, kJournalAndMedia);
  using namespace shell::params;
  room.async("get_morning_affirmations", {state("affirmationService")}, list_affirmations<AffirmationType::Morning>);
  room.async("get_evening_affirmations", {state("affirmationService")}, list_affirmations<AffirmationType::Evening>);
  room.async("get_random_morning_affirmation", {state("affirmationService")}, random_affirmation<AffirmationType::Morning>);
  room.async("get_random_evening_affirmation", {state("affirmationService")}, random_affirmation<AffirmationType::Evening>);
  room.async("create_affirmation", {state("affirmationService"), arg("req")}, create_affirmation);
  room.async("batch_create_affirmations", {state("affirmationService"), arg("affirmations")}, batch_create_affirmations);
  room.async("update_affirmation", {state("affirmationService"), arg("id"), arg("newText")}, update_affirmation);
  room.async("delete_affirmation", {state("affirmationService"), arg("id")}, delete_affirmation);
}

}  // namespace halvo::lumen_day
