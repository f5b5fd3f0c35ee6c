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

template <>
struct halvo::json::Record<halvo::modularity::DependencyNode> {
  using T = halvo::modularity::DependencyNode;
  static constexpr std::string_view name = "DependencyNode";
  static constexpr auto fields = std::make_tuple(field("id", &T::id), field("name", &T::name),
                                                 field("path", &T::path),
                                                 field("dependencies_count", &T::dependencies_count));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DependencyNode);

template <>
struct halvo::json::Record<halvo::modularity::DependencyEdge> {
  using T = halvo::modularity::DependencyEdge;
  static constexpr std::string_view name = "DependencyEdge";
  static constexpr auto fields = std::make_tuple(field("id", &T::id), field("source", &T::source),
                                                 field("target", &T::target), field("weight", &T::weight));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DependencyEdge);

template <>
struct halvo::json::Record<halvo::modularity::DependencyGraph> {
  using T = halvo::modularity::DependencyGraph;
  static constexpr std::string_view name = "DependencyGraph";
  static constexpr auto fields = std::make_tuple(
      field("nodes", &T::nodes), field("edges", &T::edges), field("total_files", &T::total_files),
      field("rust_files", &T::rust_files), field("total_dependencies", &T::total_dependencies));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DependencyGraph);
