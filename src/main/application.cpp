/*
 * The default constructor delegates to the other one, so handlers are bound in one place however
 * an Application is built.
 */
#include "main/application.h"

#include "main/register_all.h"
#include "platform/outside/outside.h"
#include "shared/db/outside.h"
#include "shared/db/pg_pool.h"

namespace halvo::app {

Application::Application(const db::Outside& outside) { register_all_commands(dispatcher, outside); }

Application::Application() : Application(db::Outside(system_outside(), db::pg_pool_cell())) {}

}  // namespace halvo::app
