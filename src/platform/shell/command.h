#pragma once
// The contract between the command dispatcher and the subsystems that own
// commands. A subsystem declares each of its commands, with its handler, in
// its register_<area>_commands(Dispatcher&) function (room.h); the handler
// reads its arguments through the Call (in declared order, returning the
// first failure unchanged) and answers JSON text or an error text.
#include <functional>
#include <string>
#include <string_view>

#include "support/json/value.h"
#include "support/result.h"

namespace halvo::shell {

class Call;

// Success: the JSON text of the answer ("null", "true", a record ...).
// Failure: the error text, delivered to the front end unchanged.
using Handler = std::function<Result<std::string>(Call&)>;

enum class Mode { Async, Sync };

// Where an asynchronous command runs: on the shared workers, or, for a
// handler that waits on long children (network git and the like), on the
// blocking workers, so that slow children never hold up the other commands.
enum class Lane { shared, blocking };

class Dispatcher;

}  // namespace halvo::shell
