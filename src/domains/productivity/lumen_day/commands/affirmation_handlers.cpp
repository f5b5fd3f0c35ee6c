/*
 * Lists, picks, creates, changes and deletes affirmations on behalf of the command table. Each
 * handler receives the shared service and its decoded arguments, calls the service, passes a
 * failure straight back and wraps a success as answer text. New records are built here from the
 * request's text, the parsed type and the service's clock before they are inserted.
 */
#include "domains/productivity/lumen_day/commands/affirmation_handlers.h"

#include "platform/shell/answer.h"
#include "support/result.h"

namespace halvo::lumen_day {

template <AffirmationType Type>
Result<std::string> list_affirmations(shell::Managed<AffirmationService> service) {
  return shell::answer_result(service->get_affirmations_by_type(Type));
}

template <AffirmationType Type>
Result<std::string> random_affirmation(shell::Managed<AffirmationService> service) {
  HALVO_ASSIGN_OR_RETURN(auto picked, service->pick_random_affirmation(Type));
  // Nothing to pick counts as success with an empty answer.
  return picked ? shell::answer(*picked) : shell::answer();
}

Result<std::string> create_affirmation(shell::Managed<AffirmationService> service, AffirmationCreateRequest req) {
  auto type = parse_affirmation_type(req.affirmation_type);
  // Returns before a record exists, so a refused request stores nothing.
  if (!type) return fail("Invalid affirmation type");
  auto record = new_affirmation(req.text, *type, service->clock());
  HALVO_TRY(service->insert_affirmation(record));
  return shell::answer(record);
}

// Skips requests of an unknown type; the first failing insert ends the batch.
Result<std::string> batch_create_affirmations(shell::Managed<AffirmationService> service, std::vector<AffirmationCreateRequest> requests) {
  for (const auto& req : requests) {
    auto type = parse_affirmation_type(req.affirmation_type);
    if (!type) continue;
    // Nothing here undoes the inserts made before the failing one.
    if (auto saved = service->insert_affirmation(new_affirmation(req.text, *type, service->clock())); !saved)
      return fail(saved.error());
  }
  return shell::answer();
}

Result<std::string> update_affirmation(shell::Managed<AffirmationService> service, std::string id, std::string text) {
  HALVO_TRY(service->update_affirmation_text(id, text));
  return shell::answer();
}

Result<std::string> delete_affirmation(shell::Managed<AffirmationService> service, std::string id) {
  HALVO_TRY(service->remove_affirmation(id));
  return shell::answer();
}

// The template bodies live in this file, so other files can link just the instances made here; a
// further type needs its own two lines.
template Result<std::string> list_affirmations<AffirmationType::Morning>(shell::Managed<AffirmationService>);
template Result<std::string> list_affirmations<AffirmationType::Evening>(shell::Managed<AffirmationService>);
template Result<std::string> random_affirmation<AffirmationType::Morning>(shell::Managed<AffirmationService>);
template Result<std::string> random_affirmation<AffirmationType::Evening>(shell::Managed<AffirmationService>);

}  // namespace halvo::lumen_day
