/*
 * Supplies the built-in rule set, which loading yields when the folder has no rule file. Scopes
 * are put together from a weight and path patterns, and the optional fields are added for the few
 * scopes that use them.
 */
#include "domains/admin/git/commit/scopes/scope_config.h"

namespace halvo::commit {
namespace {

// Leaves the optional fields absent, which is not the same as an empty list when the rule set is
// written.
ScopeDefinition scope(std::uint32_t weight, std::vector<std::string> globs) {
  ScopeDefinition d;
  d.weight = weight;
  d.globs = std::move(globs);
  return d;
}

}  // namespace

ScopeConfig default_commit_scope_config() {
  ScopeConfig c;
  c.version = 1;
  c.allow_multi = false;
  c.min_confidence = 0.6;
  c.min_margin = 0.15;
  c.max_entropy = 1.0;
  // The same nine names as the scopes below. A scope added there but not here could not be chosen
  // through override_scope.
  c.policy.only_allow = {"ui", "api", "db", "infra", "build", "deps", "docs", "tests", "security"};
  c.policy.docs_only_if_exclusive = true;
  c.policy.deps_only_if_exclusive = true;

  auto ui = scope(3, {"src/ui/**", "src/components/**", "styles/**", "public/**"});
  ui.excludes = std::vector<std::string>{"src/ui/**/__mocks__/**"};
  ui.aliases = std::vector<std::string>{"frontend", "view"};
  ui.owners = std::vector<std::string>{"@team-ui"};
  c.scopes.emplace("ui", std::move(ui));
  // emplace keeps the first entry for a name, so a second one under the same name would be dropped
  // without notice.
  c.scopes.emplace("api", scope(3, {"src/api/**", "src/server/**", "backend/**", "routes/**", "controllers/**"}));
  c.scopes.emplace("db", scope(3, {"migrations/**", "prisma/**", "db/**", "**/*.sql"}));
  c.scopes.emplace("infra",
                   scope(2, {".github/workflows/**", "infra/**", "docker/**", "Dockerfile", "k8s/**", "helm/**"}));
  c.scopes.emplace("build",
                   scope(2, {"vite.config.*", "webpack.*", "babel.config.*", "tsconfig.*", "eslint.*", ".prettierrc*"}));
  c.scopes.emplace("deps", scope(1, {"package.json", "pnpm-lock.yaml", "yarn.lock", "Cargo.toml", "Cargo.lock"}));
  c.scopes.emplace("docs", scope(1, {"README*", "docs/**"}));
  c.scopes.emplace("tests", scope(1, {"tests/**", "**/*.spec.*", "**/*.test.*"}));
  // Patterns of different scopes may fit one path: src/api/auth/login.ts falls under both api and
  // security.
  auto security = scope(2, {"**/security/**", "src/**/auth/**", "src/**/acl/**"});
  // A bound of this scope's own, above the 0.6 of the whole rule set.
  security.min_confidence = 0.75;
  c.scopes.emplace("security", std::move(security));
  return c;
}

}  // namespace halvo::commit

HALVO_JSON_RECORD_INSTANCE(halvo::commit::ScopeDefinition);
HALVO_JSON_RECORD_INSTANCE(halvo::commit::ScopePolicy);
HALVO_JSON_RECORD_INSTANCE(halvo::commit::ScopeConfig);
