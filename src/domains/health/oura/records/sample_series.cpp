#include "domains/health/oura/records/sample_series.h"

#include <cmath>

namespace halvo::oura {

Result<std::optional<std::vector<std::optional<float>>>> read_met_items(const json::Value& v) {
  using Samples = std::vector<std::optional<float>>;
  if (v.is_null()) return std::optional<Samples>();
  if (!v.is_array()) return fail(json::invalid_type_text(v, "a sequence"));
  Samples out;
  out.reserve(v.size());
  for (const auto& e : v) {
    if (e.is_null()) {
      out.emplace_back();
      continue;
    }
    if (!e.is_number()) return fail(json::invalid_type_text(e, "f32"));
    const double d = e.get<double>();
    const float f = json::narrow_to_float(d);
    if (!std::isfinite(f)) return fail("invalid value: " + json::describe(e) + ", expected f32");
    out.push_back(f);
  }
  return std::optional<Samples>(std::move(out));
}

}  // namespace halvo::oura
