#pragma once
// Binds the buzzer's commands.

namespace halvo::shell {
class Dispatcher;
}

namespace halvo {
struct Outside;
}

namespace halvo::buzzer {

// Binds start_buzzer, set_buzzer_color, reset_buzzer_color, list_midi_ports
// and debug_list_midi_ports.
void register_buzzer_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::buzzer
