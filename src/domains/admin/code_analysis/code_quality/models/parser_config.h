#pragma once
// The parser settings the front end keeps in the code-quality service. No run reads them:
// they travel between get_parser_config, update_parser_config and the front end.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "support/json/json.h"

namespace halvo::code_quality {

struct ParserConfig {
  std::vector<std::string> enabled_parsers;
  std::uint32_t max_issues_per_category = 0;
  bool include_suggestions = false;
  bool include_full_text = false;

  bool operator==(const ParserConfig&) const = default;
};

// The settings of a new service.
ParserConfig default_parser_config();

}  // namespace halvo::code_quality

HALVO_JSON_EXTERN_RECORD_OF(halvo::code_quality, ParserConfig,
                            HALVO_FIELDS(enabled_parsers, max_issues_per_category, include_suggestions,
                                         include_full_text));
