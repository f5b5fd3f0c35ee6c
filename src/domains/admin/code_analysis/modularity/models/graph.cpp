/*
 * Shortens a path to the name a graph node carries, and holds the JSON instances of the graph
 * records.
 */
#include "domains/admin/code_analysis/modularity/models/graph.h"

namespace halvo::modularity {

std::string node_name(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  auto name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // A trailing separator leaves an empty name, so "src/" gives "unknown", not "src".
  if (name.empty() || name == "." || name == "..") return "unknown";
  return std::string(name);
}

}  // namespace halvo::modularity

HALVO_JSON_RECORD_INSTANCE(halvo::modularity::DependencyNode);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::DependencyEdge);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::DependencyGraph);
