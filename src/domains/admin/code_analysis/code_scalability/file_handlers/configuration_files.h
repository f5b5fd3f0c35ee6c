#pragma once
// The stored scalability configuration ("halvo/scalability/config.json" in the
// user's config folder) and the export files ("halvo/exports/<name>" in the
// Documents folder). Failures are the plain texts the front end shows.
#include <filesystem>
#include <string_view>

#include "domains/admin/code_analysis/code_scalability/models/scalability_configuration.h"
#include "support/result.h"

namespace halvo::code_scalability {

// The stored record, or the built-in defaults when no file is stored
// (nothing is written then).
Result<ScalabilityConfiguration> load_scalability_configuration_file();
// Creates the folders and replaces the file with the pretty-printed record.
Status write_scalability_config_file(const ScalabilityConfiguration& configuration);
// Deletes the stored file if there is one; the folders stay.
Status remove_scalability_config_file();

// Reads a configuration from any file the user names (a path argument: not
// empty, no NUL).
Result<ScalabilityConfiguration> import_scalability_configuration(std::string_view file_path);

// Writes `text` to the export folder under `file_name`, which must be one
// plain file name (checked before anything is created).
Status write_scalability_export(std::string_view file_name, std::string_view text);

}  // namespace halvo::code_scalability
