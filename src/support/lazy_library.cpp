#include "support/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace halvo::loader {

Result<void*> LazyLibrary::find(const char* name) {
  std::call_once(opened_, [this] {
    handle_ = ::dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      open_error_ = why ? why : std::string("cannot open ") + soname_;
    }
  });
  if (!handle_) return fail(open_error_);
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  if (!address) return fail(std::string(soname_) + ": undefined symbol: " + name);
  return address;
}

void* LazyLibrary::symbol(const char* name) {
  auto address = find(name);
  if (!address) {
    std::fprintf(stderr, "error while loading shared libraries: %s\n", address.error().c_str());
    std::fflush(stderr);
    std::_Exit(127);
  }
  return *address;
}

}  // namespace halvo::loader
