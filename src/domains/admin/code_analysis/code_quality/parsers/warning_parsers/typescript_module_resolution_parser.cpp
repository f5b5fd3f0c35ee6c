/*
 * Recognises TypeScript lines about modules that cannot be resolved and builds an error issue from
 * them. The message is taken from the line first, then the module path is captured from that
 * message and steers which advice is added. Suggestions keep a fixed order: general ones, those
 * for the path, then help lines from the context, before the metadata is finished.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::code_quality {

// Each pattern captures the module path as group 1, which parse relies on.
TypeScriptModuleResolutionParser::TypeScriptModuleResolutionParser()
    : TypeScriptParser({
          R"re(Cannot find module '([^']+)' or its corresponding type declarations)re",
          R"re(Cannot find module "([^"]+)" or its corresponding type declarations)re",
          R"re(Cannot find module '([^']+)')re",
          R"re(Cannot find module "([^"]+))re",
      }) {}

std::optional<CodeIssue> TypeScriptModuleResolutionParser::parse(std::string_view text,
                                                                 std::optional<std::string_view> context) const {
  const bool taken = contains(text, ": error TS2307") || contains(text, "Cannot find module") ||
                     (contains(text, "Module") && contains(text, "was resolved to") && contains(text, "--noResolve"));
  if (!taken) return std::nullopt;
  const std::string_view message = typescript_message(text, "TypeScript module resolution error");
  // Stays empty if no pattern fits, as for a "--noResolve" line without "Cannot find module"; the
  // issue is still built, without path advice.
  const auto module = group_of(first_match(message), 1);

  CodeIssue issue =
      new_issue({"typescript_module_resolution", "typescript_module_resolution", "TS2307", CodeIssueSeverity::Error},
                text, context);
  issue.message = share_text(message);
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Check if the module path is correct and the file exists",
      "Verify that the module is installed (npm install, pnpm install, etc.)",
      "Check the tsconfig.json paths and module resolution settings",
      "Ensure the file extension is correct (.ts, .tsx, .js, .jsx)",
  };
  issue.suggestions = kSuggestions;
  if (module) {
    issue.suggestions.push_back("Verify that '" + *module + "' is a valid module path");
    // "./util" gets the relative-path pair and "somelib" the package pair; "/srv/x" and
    // "@app/core" get neither, only the line above.
    if (module->starts_with("./") || module->starts_with("../")) {
      append(issue.suggestions, {"Check if the relative path is correct from the current file location",
                                 "Verify that the target file exists at the specified path"});
    } else if (!module->starts_with("/") && !module->starts_with("@")) {
      append(issue.suggestions, {"Check if this is a third-party package that needs to be installed",
                                 "Verify the package name in package.json dependencies"});
    }
  }
  append(issue.suggestions, help_lines(context));
  // An absent path is passed on too, as an empty module_name value.
  finish_named_issue(issue, text, context, "module_resolution", {{"module_name", module}}, {"import", "require"});
  return issue;
}

}  // namespace halvo::code_quality
