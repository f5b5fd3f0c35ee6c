// libcurl, opened at the first request (support/lazy_library.h): the
// functions the HTTP client calls, defined here under libcurl's own names.
#include <curl/curl.h>

#include <cstdarg>

#include "library_sonames.h"
#include "support/lazy_library.h"

namespace {
constinit halvo::lazy_library::LazyLibrary curl_library{HALVO_SONAME_CURL};
}  // namespace

HALVO_FORWARD(curl_library, void, curl_easy_cleanup, (CURL* curl), (curl))
HALVO_FORWARD(curl_library, CURL*, curl_easy_init, (), ())
HALVO_FORWARD(curl_library, const char*, curl_easy_strerror, (CURLcode a0), (a0))
HALVO_FORWARD(curl_library, void, curl_free, (void* p), (p))
HALVO_FORWARD(curl_library, CURLcode, curl_global_init, (long flags), (flags))
HALVO_FORWARD(curl_library, CURLMcode, curl_multi_add_handle,
              (CURLM* multi_handle, CURL* curl_handle),
              (multi_handle, curl_handle))
HALVO_FORWARD(curl_library, CURLMcode, curl_multi_cleanup, (CURLM* multi_handle), (multi_handle))
HALVO_FORWARD(curl_library, CURLMsg*, curl_multi_info_read,
              (CURLM* multi_handle, int* msgs_in_queue),
              (multi_handle, msgs_in_queue))
HALVO_FORWARD(curl_library, CURLM*, curl_multi_init, (), ())
HALVO_FORWARD(curl_library, CURLMcode, curl_multi_perform,
              (CURLM* multi_handle, int* running_handles),
              (multi_handle, running_handles))
HALVO_FORWARD(curl_library, CURLMcode, curl_multi_poll,
              (CURLM* multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int* ret),
              (multi_handle, extra_fds, extra_nfds, timeout_ms, ret))
HALVO_FORWARD(curl_library, CURLMcode, curl_multi_remove_handle,
              (CURLM* multi_handle, CURL* curl_handle),
              (multi_handle, curl_handle))
HALVO_FORWARD(curl_library, CURLSHcode, curl_share_cleanup, (CURLSH* share), (share))
HALVO_FORWARD(curl_library, CURLSH*, curl_share_init, (), ())
HALVO_FORWARD(curl_library, struct curl_slist*, curl_slist_append,
              (struct curl_slist* list, const char* data),
              (list, data))
HALVO_FORWARD(curl_library, void, curl_slist_free_all, (struct curl_slist* list), (list))
HALVO_FORWARD(curl_library, CURLU*, curl_url, (), ())
HALVO_FORWARD(curl_library, void, curl_url_cleanup, (CURLU* handle), (handle))
HALVO_FORWARD(curl_library, CURLUcode, curl_url_get,
              (CURLU* handle, CURLUPart what, char** part, unsigned int flags),
              (handle, what, part, flags))
HALVO_FORWARD(curl_library, CURLUcode, curl_url_set,
              (CURLU* handle, CURLUPart what, const char* part, unsigned int flags),
              (handle, what, part, flags))
HALVO_FORWARD(curl_library, const char*, curl_url_strerror, (CURLUcode a0), (a0))

// The option setters and the info getter take one argument after the option,
// of the kind the option's number range names (curl/curl.h, CURLOPTTYPE_*):
// a long, a curl_off_t, or a pointer to data or to a function. The argument is
// read as that kind and passed on as the same kind.
namespace {

enum class CurlArgument { Long, OffT, Pointer };

CurlArgument curl_argument(long option) {
  long range = option - option % 10000;
  if (range == CURLOPTTYPE_LONG) return CurlArgument::Long;
  if (range == CURLOPTTYPE_OFF_T) return CurlArgument::OffT;
  return CurlArgument::Pointer;  // object, string, list, callback data, function, blob
}

template <typename Handle, typename Option, typename Code>
Code set_curl_option(Code (*real)(Handle*, Option, ...), Handle* handle, Option option, va_list args) {
  switch (curl_argument(option)) {
    case CurlArgument::Long: return real(handle, option, va_arg(args, long));
    case CurlArgument::OffT: return real(handle, option, va_arg(args, curl_off_t));
    case CurlArgument::Pointer: break;
  }
  return real(handle, option, va_arg(args, void*));
}

}  // namespace

// The last named parameters are libcurl's enums, as curl.h declares them;
// clang warns that an enum is promoted before va_start, but va_start does not
// read that parameter, and libcurl's own definitions are the same.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  static auto* const real = halvo::lazy_library::resolve<decltype(curl_easy_setopt)>(curl_library, "curl_easy_setopt");
  va_list args;
  va_start(args, option);
  CURLcode code = set_curl_option(real, curl, option, args);
  va_end(args);
  return code;
}

extern "C" CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  static auto* const real = halvo::lazy_library::resolve<decltype(curl_multi_setopt)>(curl_library, "curl_multi_setopt");
  va_list args;
  va_start(args, option);
  CURLMcode code = set_curl_option(real, multi, option, args);
  va_end(args);
  return code;
}

// The share options take a long (what to share) or a pointer (the lock
// functions and their data).
extern "C" CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  static auto* const real = halvo::lazy_library::resolve<decltype(curl_share_setopt)>(curl_library, "curl_share_setopt");
  va_list args;
  va_start(args, option);
  CURLSHcode code = option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE ? real(share, option, va_arg(args, long))
                                                                            : real(share, option, va_arg(args, void*));
  va_end(args);
  return code;
}

// Every info is written through a pointer.
extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  static auto* const real = halvo::lazy_library::resolve<decltype(curl_easy_getinfo)>(curl_library, "curl_easy_getinfo");
  va_list args;
  va_start(args, info);
  CURLcode code = real(curl, info, va_arg(args, void*));
  va_end(args);
  return code;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
