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

template <>
struct halvo::json::Record<halvo::code_quality::ParserConfig> {
  using T = halvo::code_quality::ParserConfig;
  static constexpr std::string_view name = "ParserConfig";
  static constexpr auto fields = std::make_tuple(
      field("enabled_parsers", &T::enabled_parsers), field("max_issues_per_category", &T::max_issues_per_category),
      field("include_suggestions", &T::include_suggestions), field("include_full_text", &T::include_full_text));
};
HALVO_JSON_EXTERN_RECORD(halvo::code_quality::ParserConfig);
