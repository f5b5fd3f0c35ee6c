/*
 * Holds a file graph as two flat lists, nodes and edges, beside stored counters, and describes the
 * three structs to the JSON layer through Record specialisations. These stand after the namespace
 * closes, since a template has to be specialised from a namespace that encloses it. The node and
 * edge records come before the graph's, whose fields hold both types.
 */
#pragma once
// A file-level dependency graph, as both graph commands answer it.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/json/json.h"

namespace halvo::modularity {

struct DependencyNode {
  std::string id;
  std::string name;
  std::string path;
  std::uint64_t dependencies_count = 0;
};

// An edge whose builder sets no weight keeps 1.0. Source and target are plain strings; the type
// itself does not tie them to an entry of the node list.
struct DependencyEdge {
  std::string id;
  std::string source;
  std::string target;
  double weight = 1.0;
};

struct DependencyGraph {
  std::vector<DependencyNode> nodes;
  std::vector<DependencyEdge> edges;
  // The totals are stored, not worked out from the two vectors, so code that adds or drops nodes
  // or edges has to bring them up to date itself.
  std::uint64_t total_files = 0;
  std::uint64_t rust_files = 0;
  std::uint64_t total_dependencies = 0;
};

// The last component of a path ("/" and "\" both separate); "unknown" when there is none.
std::string node_name(std::string_view path);

}  // namespace halvo::modularity

template <>
struct halvo::json::Record<halvo::modularity::DependencyNode> {
  using T = halvo::modularity::DependencyNode;
  static constexpr std::string_view name = "DependencyNode";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, id), HALVO_FIELD(T, name),
                                                 HALVO_FIELD(T, path),
                                                 HALVO_FIELD(T, dependencies_count));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DependencyNode);

template <>
struct halvo::json::Record<halvo::modularity::DependencyEdge> {
  using T = halvo::modularity::DependencyEdge;
  static constexpr std::string_view name = "DependencyEdge";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, id), HALVO_FIELD(T, source),
                                                 HALVO_FIELD(T, target), HALVO_FIELD(T, weight));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DependencyEdge);

template <>
struct halvo::json::Record<halvo::modularity::DependencyGraph> {
  using T = halvo::modularity::DependencyGraph;
  static constexpr std::string_view name = "DependencyGraph";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, nodes), HALVO_FIELD(T, edges), HALVO_FIELD(T, total_files),
      HALVO_FIELD(T, rust_files), HALVO_FIELD(T, total_dependencies));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DependencyGraph);
