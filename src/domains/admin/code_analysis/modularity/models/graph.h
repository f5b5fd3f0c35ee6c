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

struct DependencyEdge {
  std::string id;
  std::string source;
  std::string target;
  double weight = 1.0;
};

struct DependencyGraph {
  std::vector<DependencyNode> nodes;
  std::vector<DependencyEdge> edges;
  std::uint64_t total_files = 0;
  std::uint64_t rust_files = 0;
  std::uint64_t total_dependencies = 0;
};

// The last component of a path ("/" and "\" both separate); "unknown" when there is none.
std::string node_name(std::string_view path);

}  // namespace halvo::modularity

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, DependencyNode, HALVO_FIELDS(id, name, path, dependencies_count));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, DependencyEdge, HALVO_FIELDS(id, source, target, weight));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, DependencyGraph,
                            HALVO_FIELDS(nodes, edges, total_files, rust_files, total_dependencies));
