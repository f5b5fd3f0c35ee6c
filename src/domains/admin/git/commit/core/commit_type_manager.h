#pragma once
// The catalogue of commit types: the built-in types followed by the custom
// types of the commit-types file, less the types switched off. Every
// operation reads the file anew and works on copies; editing operations write
// the file back whole (atomically) and hold the file's cycle lock from the
// read to the write, so edits of several processes never lose one another.
// Reading and writing sweep the temporary files that killed saves left.
//
// A file that exists but cannot be read or parsed leaves the listing at the
// built-in types, and stops every change with its error, so the file is never
// replaced by a list that lacks its records.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/commit/models/commit_type.h"
#include "support/result.h"

namespace halvo::commit {

// Relative: the file lies in the process's working directory.
inline constexpr std::string_view kCommitTypesFile = ".halvo-commit-types.json";

// The failures of the catalogue, each with its text:
//   InvalidArgument "Invalid key format: my_key. Must be kebab-case (e.g., 'my-commit-type')"
//   AlreadyExists   "Key already exists: KEY"
//   NotFound        "Commit type not found: KEY"
//   FailedPrecondition "Cannot delete default commit type: KEY"
//   Io              "IO error: CAUSE" (the file, or its lock, cannot be read or written)
//   InvalidData     "Parse error: CAUSE" (the file holds no list of commit types)
template <class T>
using CommitTypeResult = Result<T>;

// Lower-case ASCII letters, digits and single inner hyphens; not empty.
bool is_kebab_case_key(std::string_view key);

// `file` is the commit-types file; the default is the one in the working directory.
CommitTypeResult<std::vector<CommitType>> load_all_commit_types(const std::filesystem::path& file = kCommitTypesFile);
CommitTypeResult<CommitType> add_commit_type(std::string key, std::string name, std::string emoji,
                                             std::string description, CommitCategory category,
                                             const std::filesystem::path& file = kCommitTypesFile);
CommitTypeResult<CommitType> update_commit_type_entry(CommitType updated,
                                                      const std::filesystem::path& file = kCommitTypesFile);
CommitTypeResult<void> delete_custom_commit_type(std::string_view key,
                                                 const std::filesystem::path& file = kCommitTypesFile);
CommitTypeResult<CommitType> toggle_commit_type_active(std::string_view key,
                                                       const std::filesystem::path& file = kCommitTypesFile);
CommitTypeResult<void> reset_commit_types(const std::filesystem::path& file = kCommitTypesFile);

// The file's records as stored; no file gives an empty list.
CommitTypeResult<std::vector<CommitType>> load_custom_commit_types(
    const std::filesystem::path& file = kCommitTypesFile);
// Writes the records, pretty-printed, as the file's whole content.
CommitTypeResult<void> save_custom_commit_types(const std::vector<CommitType>& types,
                                                const std::filesystem::path& file = kCommitTypesFile);

}  // namespace halvo::commit
