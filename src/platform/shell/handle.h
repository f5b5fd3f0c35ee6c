#pragma once
// A command's parameters taken from its handler's own: the row names each
// key once, the handler's parameter in the same place gives its kind and
// type, and every value is read, in that order, before the body runs:
//
//   Result<std::string> save_note(shell::App&, std::string text, std::optional<Tags> tags);
//   room.sync("save_note", shell::handle(&save_note, {"app", "text", "tags"}));
//
// By the parameter's type:
//   shell::App&          the application handle          (app_handle)
//   shell::Window&       the calling window              (window)
//   shell::Managed<T>    a value of the state registry   (state)
//   std::optional<T>     an optional JSON argument       (opt: absent or null is none)
//   json::Value          a required argument, any JSON value, null included (handed over)
//   T (by value or const&)  a required JSON argument read as T (arg)
//   shell::Unread<kind>  declared as that kind, not read
// A first parameter `shell::Call&` takes no key: the body may read the call
// itself (its name, its payload). What the room was built with is handed to
// a handler as its first parameter by handle(given, fn, keys), which takes no
// key either:
//
//   Result<std::string> fetch_devices(const Outside&, shell::App&);
//   room.async("fetch_devices", shell::handle(outside, &fetch_devices, {"app"})); The keys and the keyed parameters must be
// as many, which the compiler checks; a key is static text (Key).
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/shell/call.h"
#include "platform/shell/registry.h"
#include "support/result.h"

namespace halvo::shell {

// A name or key the registry keeps a view of: static text, which a string
// literal is and a runtime string cannot be (the constructor runs as the
// program is compiled).
class Key {
 public:
  template <std::size_t N>
  consteval Key(const char (&text)[N]) : text_(text, N - 1) {}  // NOLINT: a literal is the point
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// A value of the state registry, as a handler's parameter.
template <class T>
class Managed {
 public:
  explicit Managed(std::shared_ptr<T> value) : value_(std::move(value)) {}
  T& operator*() const { return *value_; }
  T* operator->() const { return value_.get(); }
  const std::shared_ptr<T>& shared() const { return value_; }
  operator const std::shared_ptr<T>&() const { return value_; }  // NOLINT: handed on as the registry holds it

 private:
  std::shared_ptr<T> value_;
};

// A parameter the row declares and the handler does not read (what a caller
// sends under its key is not looked at), as Unread<ParamKind::State>.
template <ParamKind K>
struct Unread {};

// A row's parameters and the handler that reads them (made by handle()).
class Bound {
 public:
  std::vector<ParamEntry> params;
  Handler handler;

 private:
  Bound(std::vector<ParamEntry> p, Handler h) : params(std::move(p)), handler(std::move(h)) {}
  template <class F, std::size_t N>
  friend Bound handle(F fn, const Key (&keys)[N]);
  template <class F>
  friend Bound handle(F fn);
};

namespace detail {

// How one parameter type is declared and read: `held` is what the read keeps
// until the body runs, `pass` hands it to the parameter.
template <class P>
struct Param {
  static constexpr ParamKind kind = ParamKind::Json;
  using held = P;
  static Result<P> read(Call& call, std::string_view key) { return call.arg<P>(key); }
  static P&& pass(P& v) { return std::move(v); }
};
template <class T>
struct Param<std::optional<T>> {
  static constexpr ParamKind kind = ParamKind::OptionalJson;
  using held = std::optional<T>;
  static Result<held> read(Call& call, std::string_view key) { return call.opt<T>(key); }
  static held&& pass(held& v) { return std::move(v); }
};
template <>
struct Param<json::Value> {
  static constexpr ParamKind kind = ParamKind::Json;
  using held = json::Value;
  static Result<held> read(Call& call, std::string_view key) { return call.any(key); }
  static held&& pass(held& v) { return std::move(v); }
};
template <class T>
struct Param<Managed<T>> {
  static constexpr ParamKind kind = ParamKind::State;
  using held = Managed<T>;
  static Result<held> read(Call& call, std::string_view param) {
    HALVO_ASSIGN_OR_RETURN(auto s, call.state<T>(param));
    return held(std::move(s));
  }
  static held&& pass(held& v) { return std::move(v); }
};
template <>
struct Param<App> {
  static constexpr ParamKind kind = ParamKind::AppHandle;
  using held = App*;
  static Result<held> read(Call& call, std::string_view) { return &call.app(); }
  static App& pass(held v) { return *v; }
};
template <>
struct Param<Window> {
  static constexpr ParamKind kind = ParamKind::Window;
  using held = Window*;
  static Result<held> read(Call& call, std::string_view) { return &call.window(); }
  static Window& pass(held v) { return *v; }
};

template <ParamKind K>
struct Param<Unread<K>> {
  static constexpr ParamKind kind = K;
  using held = Unread<K>;
  static Result<held> read(Call&, std::string_view) { return held{}; }
  static held pass(held v) { return v; }
};

// The parameter types of a function, a function pointer or a callable with
// one call operator (a lambda without `auto` parameters).
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... Ps>
struct Signature<R (*)(Ps...)> {
  using result = R;
  using params = std::tuple<Ps...>;
};
template <class R, class... Ps>
struct Signature<R(Ps...)> : Signature<R (*)(Ps...)> {};
template <class C, class R, class... Ps>
struct Signature<R (C::*)(Ps...) const> : Signature<R (*)(Ps...)> {};
template <class C, class R, class... Ps>
struct Signature<R (C::*)(Ps...)> : Signature<R (*)(Ps...)> {};

template <class Tuple>
struct TakesCall : std::false_type {};
template <class... Rest>
struct TakesCall<std::tuple<Call&, Rest...>> : std::true_type {};

template <class Tuple>
struct Keyed;
template <class... Ps>
struct Keyed<std::tuple<Ps...>> {
  using type = std::tuple<std::remove_cvref_t<Ps>...>;
};
template <class... Rest>
struct Keyed<std::tuple<Call&, Rest...>> {
  using type = std::tuple<std::remove_cvref_t<Rest>...>;
};

template <class... Ps, std::size_t N>
std::vector<ParamEntry> entries(std::tuple<Ps...>*, const std::array<std::string_view, N>& keys) {
  static_assert(sizeof...(Ps) == N, "a row names one key for each parameter of its handler (shell::Call& aside)");
  std::vector<ParamEntry> out;
  out.reserve(N);
  std::size_t i = 0;
  ((out.push_back({keys[i++], Param<Ps>::kind})), ...);
  return out;
}

// Reads every keyed parameter in order; the first failure is the answer and
// the body does not run.
template <bool WithCall, class F, class... Ps, std::size_t N, std::size_t... I>
Result<std::string> read_then_run(const F& fn, Call& call, const std::array<std::string_view, N>& keys, std::tuple<Ps...>*,
                        std::index_sequence<I...>) {
  std::tuple<std::optional<typename Param<Ps>::held>...> values;
  std::string error;
  auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
    using P = std::tuple_element_t<J, std::tuple<Ps...>>;
    auto r = Param<P>::read(call, keys[J]);
    if (!r) {
      error = std::move(r.error()).text();
      return false;
    }
    std::get<J>(values).emplace(std::move(*r));
    return true;
  };
  if (!(one(std::integral_constant<std::size_t, I>{}) && ...)) return fail(std::move(error));
  if constexpr (WithCall)
    return std::invoke(fn, call, Param<Ps>::pass(*std::get<I>(values))...);
  else
    return std::invoke(fn, Param<Ps>::pass(*std::get<I>(values))...);
}

// `fn` with its first argument given: a callable of the other parameters.
template <class Given, class F, class R, class Rest>
struct GivenFirst;
template <class Given, class F, class R, class... Rest>
struct GivenFirst<Given, F, R, std::tuple<Rest...>> {
  Given given;
  F fn;
  R operator()(Rest... rest) const { return std::invoke(fn, given, std::forward<Rest>(rest)...); }
};

template <class Tuple>
struct WithoutFirst;
template <class First, class... Rest>
struct WithoutFirst<std::tuple<First, Rest...>> {
  using type = std::tuple<Rest...>;
};

template <class Given, class F>
auto given_first(Given given, F fn) {
  using Sig = Signature<std::remove_cvref_t<F>>;
  using Rest = typename WithoutFirst<typename Sig::params>::type;
  return GivenFirst<Given, std::remove_cvref_t<F>, typename Sig::result, Rest>{std::move(given), std::move(fn)};
}

}  // namespace detail

// The row's parameters and handler from `fn` and one key for each of its
// keyed parameters, in the same order.
template <class F, std::size_t N>
Bound handle(F fn, const Key (&keys)[N]) {
  using Params = typename detail::Signature<std::remove_cvref_t<F>>::params;
  using KeyedParams = typename detail::Keyed<Params>::type;
  constexpr bool with_call = detail::TakesCall<Params>::value;
  std::array<std::string_view, N> texts;
  for (std::size_t i = 0; i < N; ++i) texts[i] = keys[i].text();
  auto params = detail::entries(static_cast<KeyedParams*>(nullptr), texts);
  Handler handler = [fn = std::move(fn), texts](Call& call) -> Result<std::string> {
    return detail::read_then_run<with_call>(fn, call, texts, static_cast<KeyedParams*>(nullptr),
                                         std::make_index_sequence<N>{});
  };
  return Bound(std::move(params), std::move(handler));
}

// A handler without keyed parameters (none, or only shell::Call&).
template <class F>
Bound handle(F fn) {
  using Params = typename detail::Signature<std::remove_cvref_t<F>>::params;
  static_assert(std::tuple_size_v<typename detail::Keyed<Params>::type> == 0,
                "a handler with parameters names their keys: handle(fn, {\"key\", ...})");
  if constexpr (detail::TakesCall<Params>::value)
    return Bound({}, [fn = std::move(fn)](Call& call) -> Result<std::string> { return std::invoke(fn, call); });
  else
    return Bound({}, [fn = std::move(fn)](Call&) -> Result<std::string> { return std::invoke(fn); });
}

// The same for a handler whose first parameter is `given` (what the room was
// built with), kept with the row and handed to every call.
template <class Given, class F, std::size_t N>
Bound handle(Given given, F fn, const Key (&keys)[N]) {
  return handle(detail::given_first(std::move(given), std::move(fn)), keys);
}
template <class Given, class F>
Bound handle(Given given, F fn) {
  return handle(detail::given_first(std::move(given), std::move(fn)));
}

}  // namespace halvo::shell
