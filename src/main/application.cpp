#include "main/application.h"

#include "main/register_all.h"
#include "platform/outside/outside.h"

namespace halvo::app {

Application::Application(const Outside& outside) { register_all_commands(dispatcher, outside); }

Application::Application() : Application(system_outside()) {}

}  // namespace halvo::app
