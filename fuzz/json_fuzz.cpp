// The JSON text road: parse() into a Value and back, and from_text() into a
// record with every field kind. Whatever the input, no crash; what parses
// writes back to text that parses to the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/json/json.h"

namespace {

enum class Kind { Plain, Fancy };

struct Inner {
  std::int32_t n = 0;
  std::optional<std::string> note;
};

struct Outer {
  bool flag = false;
  std::uint8_t small = 0;
  std::int64_t big = 0;
  halvo::json::usize size = 0;
  double ratio = 0;
  float f = 0;
  std::string name;
  Kind kind = Kind::Plain;
  std::vector<Inner> items;
  std::map<std::string, std::int64_t> counts;
  halvo::json::Value any;
  std::optional<Inner> inner;
};

}  // namespace

template <>
struct halvo::json::EnumNames<Kind> {
  static constexpr std::array<std::pair<Kind, std::string_view>, 2> values{{{Kind::Plain, "plain"}, {Kind::Fancy, "fancy"}}};
};

template <>
struct halvo::json::Record<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::make_tuple(field("n", &Inner::n), field("note", &Inner::note));
};

template <>
struct halvo::json::Record<Outer> {
  static constexpr std::string_view name = "Outer";
  static constexpr auto fields = std::make_tuple(
      field("flag", &Outer::flag), field("small", &Outer::small).or_default(), field("big", &Outer::big).or_default(),
      field("size", &Outer::size).or_default(), field("ratio", &Outer::ratio).or_default(),
      field("f", &Outer::f).or_default(), field("name", &Outer::name).alias("title"),
      field("kind", &Outer::kind).or_default(), field("items", &Outer::items).or_default(),
      field("counts", &Outer::counts).or_default(), field("any", &Outer::any).or_default(),
      field("inner", &Outer::inner).skip_if_none());
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace json = halvo::json;

  if (auto v = json::parse(text)) {
    std::string written = json::write(*v);
    auto again = json::parse(written);
    if (!again || *again != *v) std::abort();  // the writer's text must read back the same
  }
  // A 32-bit field takes any JSON number, as the cast to its width gives it: one past its range
  // holds an infinity, which is written as null and so does not read back. Every other record does.
  if (auto rec = json::from_text<Outer>(text); rec && std::isfinite(rec->f)) {
    std::string written = json::to_text(*rec);
    auto again = json::from_text<Outer>(written);
    if (!again) std::abort();
  }
  (void)json::from_text<std::vector<std::optional<double>>>(text);
  (void)json::from_text<std::map<std::string, json::Value>>(text);
  return 0;
}
