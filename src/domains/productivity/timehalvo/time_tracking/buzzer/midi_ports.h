#pragma once
// The MIDI ports as the buzzer's commands list them.
#include <string>
#include <vector>

#include "support/result.h"

namespace halvo::buzzer {

// The input ports' names ("<unknown>" where a name cannot be read), or the
// facility's error where MIDI is not available.
Result<std::vector<std::string>> list_midi_ports();
// Logs every output and input port between marker lines.
Status debug_list_midi_ports();

}  // namespace halvo::buzzer
