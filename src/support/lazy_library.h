#pragma once
// A system library the program opens the first time one of its functions is
// called, not when the program starts. The large C libraries (HTTP, the
// database client, libgit2) pull in dozens of further libraries each; a
// command that never reaches them does not pay for loading and relocating
// them. Their functions are defined in this program under their own names
// (HALVO_FORWARD below), so the code that calls them is unchanged and the
// compiler checks every signature against the library's header. Header only:
// the definitions may sit in a library linked after the one that calls them.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "support/result.h"

namespace halvo::lazy_library {

class LazyLibrary {
 public:
  // `soname` as the dynamic loader finds it ("libcurl.so.4").
  explicit constexpr LazyLibrary(const char* soname) : soname_(soname) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  const char* soname() const { return soname_; }

  // The address of the function `name`; the library is opened on the first
  // call (from any thread, once).
  Result<void*> find(const char* name) {
    std::call_once(opened_, [this] {
      handle_ = ::dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
      if (!handle_) {
        const char* why = ::dlerror();
        open_error_ = why ? why : std::string("cannot open ") + soname_;
      }
    });
    if (!handle_) return fail(*open_error_);
    void* address = ::dlsym(handle_, name);
    if (!address) return fail(std::string(soname_) + ": undefined symbol: " + name);
    return address;
  }

  // find(), for a library the program was built against: one that cannot be
  // opened, or lacks the function, ends the process with the reason, as the
  // dynamic loader would have at start.
  void* symbol(const char* name) {
    auto address = find(name);
    if (!address) {
      std::fprintf(stderr, "error while loading shared libraries: %s\n", address.error().text().c_str());
      std::fflush(stderr);
      std::_Exit(127);
    }
    return *address;
  }

 private:
  const char* soname_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  // Set once opening failed. Held in an optional, which is constant-initialised
  // with every standard library, where clang cannot constant-initialise
  // libstdc++'s empty string.
  std::optional<std::string> open_error_;
};

// The function `name` of `library` as the type the library's header declares.
template <typename F>
F* resolve(LazyLibrary& library, const char* name) {
  return reinterpret_cast<F*>(library.symbol(name));
}

}  // namespace halvo::lazy_library

// Defines the library function `name` (declared by the library's header) as a
// call of the library's own, resolved once on the first call. `name` may be a
// macro (ICU's versioned names): the function and the symbol looked up are
// what it expands to.
#define HALVO_FORWARD(library, ret, name, params, args) HALVO_FORWARD_EXPANDED(library, ret, name, params, args)
#define HALVO_FORWARD_EXPANDED(library, ret, name, params, args)                                   \
  extern "C" ret name params {                                                                     \
    static auto* const real = ::halvo::lazy_library::resolve<decltype(name)>(library, #name);            \
    return real args;                                                                              \
  }
