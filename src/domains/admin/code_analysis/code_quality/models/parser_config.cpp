/*
 * Supplies the starting parser settings and their JSON record code; the initializer's values
 * follow the field order of ParserConfig.
 */
#include "domains/admin/code_analysis/code_quality/models/parser_config.h"

namespace halvo::code_quality {

ParserConfig default_parser_config() {
  return ParserConfig{{"unused_import", "unused_variable", "unused_function", "typescript_errors", "eslint_errors"},
                      100,
                      true,
                      true};
}

}  // namespace halvo::code_quality

HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::ParserConfig);
