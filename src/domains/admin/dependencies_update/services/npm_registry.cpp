/*
 * Finds the latest version of npm packages, first in the version cache and then by asking a
 * registry over HTTP. find_latest_node_versions sends only uncached names to fetch_npm_latest,
 * which settles the registry for each name, sends the requests as one batch and puts the replies
 * back in the order of the names. A failure stays with its own name and does not stop the others.
 */
#include "domains/admin/dependencies_update/services/npm_registry.h"

#include <optional>

#include "domains/admin/dependencies_update/services/project.h"
#include "domains/admin/dependencies_update/services/version_cache.h"
#include "platform/http/http.h"
#include "platform/http/services.h"
#include "platform/outside/outside.h"
#include "platform/process/tool_output.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::dependencies_update {

namespace {

struct RegistryResponse {
  std::optional<std::string> version;
  std::optional<std::map<std::string, std::string>> dist_tags;
};

}  // namespace
}  // namespace halvo::dependencies_update

// "dist-tags" holds a hyphen and cannot be a C++ name, so this field is bound to its JSON key by
// hand.
HALVO_JSON_RECORD_OF(halvo::dependencies_update, RegistryResponse, HALVO_FIELDS(version),
                     field("dist-tags", &C::dist_tags));

namespace halvo::dependencies_update {

namespace {

// The registry the setting names, with the slash its paths are joined after; none when it names none.
std::optional<std::string> registry_setting(const Outside& outside) {
  auto base = outside.base_url("npm_registry");  // the row has no address of its own
  if (base.empty()) return std::nullopt;
  return base + '/';
}

// `npm config get KEY` in the project folder; none when npm cannot tell.
std::optional<std::string> npm_config(const Outside& outside, const std::string& key,
                                      const std::filesystem::path& project) {
  auto run = run_local_tool(outside, "npm", {"config", "get", key}, project);
  if (!run || !run->success()) return std::nullopt;
  std::string value(text::trim(process::tool_text(run->out)));
  // npm prints "undefined" for a key that is not set, which is the usual answer for a scope
  // without a registry of its own.
  if (value.empty() || value == "undefined" || value == "null") return std::nullopt;
  // The package name is appended straight after this text, so the slash has to be there.
  if (!value.ends_with('/')) value += '/';
  return value;
}

// "@scope/name" -> "@scope%2Fname" (npm's own escaped form); other names percent-encoded.
std::string escaped_name(std::string_view name) {
  // "@types/node" becomes "@types%2Fnode". The "@" is kept outside the encoding, and the slash is
  // escaped so that the name stays one path segment.
  if (name.starts_with('@')) {
    auto slash = name.find('/');
    if (slash != std::string_view::npos)
      return "@" + text::percent_encode(name.substr(1, slash - 1)) + "%2F" +
             text::percent_encode(name.substr(slash + 1));
  }
  return text::percent_encode(name);
}

// Keeps the "@", so "@types/node" gives "@types" and the npm key becomes "@types:registry". A name
// without a scope gives an empty text.
std::string scope_of(std::string_view name) {
  if (!name.starts_with('@')) return {};
  auto slash = name.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash));
}

}  // namespace

Result<std::string> latest_from_reply(int status, std::string_view body) {
  // A refused request is an answer, not a failure, so find_latest_node_versions also caches this
  // "unknown".
  if (status < 200 || status > 299) return std::string("unknown");
  HALVO_ASSIGN_OR_RETURN(auto reply, json::from_text<RegistryResponse>(body));
  if (reply.dist_tags) {
    auto it = reply.dist_tags->find("latest");
    if (it != reply.dist_tags->end()) return it->second;
  }
  if (reply.version) return *reply.version;
  return std::string("unknown");
}

std::vector<RegistryLookup> fetch_npm_latest(const Outside& outside, const std::vector<std::string>& names,
                                             const std::filesystem::path& project) {
  std::vector<RegistryLookup> out;
  if (names.empty()) return out;
  const auto given = registry_setting(outside);
  // npm is asked only when the setting names no registry, which spares a process start.
  const auto base = given ? given : npm_config(outside, "registry", project);
  std::map<std::string, std::optional<std::string>> scoped;  // scope -> its own registry, if any
  const auto limit = outside.timeout("npm_registry");
  std::vector<http::Request> requests;
  // Names without a registry get a slot in `out` but no request, so the two lists can drift apart.
  // If the first of two names has none, `sent` is {1} and reply 0 belongs to out[1].
  std::vector<std::size_t> sent;  // index into `out` of each request
  for (const auto& name : names) {
    auto registry = base;
    // A registry given by the setting also serves scoped names, so the scope look-up is skipped
    // then.
    if (auto scope = scope_of(name); !given && !scope.empty()) {
      auto [it, fresh] = scoped.try_emplace(scope);
      // Runs npm once per scope. An empty answer is remembered too, and names of that scope then
      // use the base registry.
      if (fresh) it->second = npm_config(outside, scope + ":registry", project);
      if (it->second) registry = it->second;
    }
    if (!registry) {
      out.push_back({name, fail("npm registry unknown: npm config get registry did not answer")});
      continue;
    }
    auto request = http::Request::get(*registry + escaped_name(name) + "/latest");
    request.header("User-Agent", "Halvo-Dependencies-Update/2.0.0");
    request.timeout = limit;
    requests.push_back(std::move(request));
    sent.push_back(out.size());
    // A placeholder that holds the position until the reply replaces it.
    out.push_back({name, std::string("unknown")});
  }
  auto replies = outside.http()->send_all(requests);
  for (std::size_t i = 0; i < replies.size() && i < sent.size(); ++i) {
    auto& slot = out[sent[i]].latest;
    if (!replies[i]) slot = fail(std::move(replies[i].error()));
    else slot = latest_from_reply(replies[i]->status, replies[i]->body);
  }
  return out;
}

std::map<std::string, std::string> find_latest_node_versions(const Outside& outside,
                                                            const std::vector<std::string>& names,
                                                            const std::filesystem::path& project) {
  // If no cache can be loaded, work goes on with a fresh one and the names are asked anew.
  auto cache = load_version_cache(outside.time()).value_or(VersionCache::fresh(outside.time()));
  std::map<std::string, std::string> latest;
  std::vector<std::string> pending;
  for (const auto& name : names) {
    if (auto it = cache.versions.find(name); it != cache.versions.end()) latest[name] = it->second;
    else if (std::find(pending.begin(), pending.end(), name) == pending.end()) pending.push_back(name);
  }
  if (pending.empty()) return latest;
  for (auto& lookup : fetch_npm_latest(outside, pending, project)) {
    if (lookup.latest) {
      // The cache takes its copy first, because the next line moves the text away.
      cache.versions[lookup.name] = *lookup.latest;
      latest[lookup.name] = std::move(*lookup.latest);
    } else {
      latest[lookup.name] = "unknown";
    }
  }
  (void)save_version_cache(outside.time(), cache);
  return latest;
}

}  // namespace halvo::dependencies_update
