#pragma once
// Plain substring detectors over a whole file text (comments and strings
// included), case-sensitive.
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_scalability/models/scalability_records.h"

namespace halvo::code_scalability {

// "if let" together with "else" -> if_let_pattern (0.8); "match" -> match_pattern (0.9).
std::vector<SimilarPattern> detect_control_flow_patterns(std::string_view text, std::string_view file_path);
// "Result<" or "Option<" -> error_handling (0.7); "async" or "await" -> async_pattern (0.8).
std::vector<SimilarPattern> detect_error_async_patterns(std::string_view text, std::string_view file_path);

// "Long function detected at line N" for each line holding "fn " that is
// followed by more than 50 lines before the next such line, then at most one
// "Deep nesting detected (N levels)" when more than 5 lines open a brace
// before as many close one.
std::vector<std::string> detect_long_functions(std::string_view text);

}  // namespace halvo::code_scalability
