#pragma once
// The command line of `halvo`:
//   halvo [URL...]                 run the application, or hand the URLs to the running instance
//   halvo invoke NAME [JSON|-]     call one command and print its JSON answer (- : JSON from stdin)
//   halvo events                   follow the events of the running instance
//   halvo commands [--json]        list the command registry
//   halvo window [LABEL]           show a window record of the running instance
//   halvo exit [CODE]              ask the running instance to exit with CODE (0 to 255)
#include <string>
#include <vector>

namespace halvo::app {

// The registry listing: one line per command, or a JSON array with --json.
std::string commands_listing(bool as_json);

}  // namespace halvo::app

int halvo_main(int argc, char** argv);
