// libyaml, opened at the first YAML document read (support/lazy_library.h):
// the functions the reader calls, defined here under libyaml's own names.
#include <yaml.h>

#include "library_sonames.h"
#include "support/lazy_library.h"

namespace {
constinit halvo::lazy_library::LazyLibrary yaml_library{HALVO_SONAME_YAML};
}  // namespace

HALVO_FORWARD(yaml_library, void, yaml_event_delete, (yaml_event_t* event), (event))
HALVO_FORWARD(yaml_library, void, yaml_parser_delete, (yaml_parser_t* parser), (parser))
HALVO_FORWARD(yaml_library, int, yaml_parser_initialize, (yaml_parser_t* parser), (parser))
HALVO_FORWARD(yaml_library, int, yaml_parser_parse, (yaml_parser_t* parser, yaml_event_t* event), (parser, event))
HALVO_FORWARD(yaml_library, void, yaml_parser_set_input_string,
              (yaml_parser_t* parser, const unsigned char* input, size_t size),
              (parser, input, size))
