#pragma once
// The affirmation commands over the shared affirmation service (`affirmationService`).
#include <string>
#include <vector>

#include "domains/productivity/lumen_day/core/affirmation_service.h"
#include "platform/shell/handle.h"
#include "support/result.h"

namespace halvo::lumen_day {

// Made for the morning and the evening type.
template <AffirmationType Type>
Result<std::string> list_affirmations(shell::Managed<AffirmationService> service);
template <AffirmationType Type>
Result<std::string> random_affirmation(shell::Managed<AffirmationService> service);

Result<std::string> create_affirmation(shell::Managed<AffirmationService> service, AffirmationCreateRequest req);
// Skips requests of an unknown type; the first failing insert ends the batch.
Result<std::string> batch_create_affirmations(shell::Managed<AffirmationService> service,
                                              std::vector<AffirmationCreateRequest> requests);
Result<std::string> update_affirmation(shell::Managed<AffirmationService> service, std::string id, std::string text);
Result<std::string> delete_affirmation(shell::Managed<AffirmationService> service, std::string id);

}  // namespace halvo::lumen_day
