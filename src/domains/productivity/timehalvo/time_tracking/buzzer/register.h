#pragma once
// Binds the buzzer's commands.

namespace halvo::shell {
class Dispatcher;
}

namespace halvo {
struct Outside;
}

namespace halvo::buzzer {

// Binds the dial's commands (starting it, its colour, its MIDI ports) and the
// shell's question whether tracking runs; the rows in commands.cpp name them.
void register_buzzer_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::buzzer
