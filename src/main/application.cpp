#include "main/application.h"

#include "main/register_all.h"

namespace halvo::app {

Application::Application() { register_all_commands(dispatcher); }

}  // namespace halvo::app
