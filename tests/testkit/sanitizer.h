#pragma once
// Whether this build runs under a sanitizer. Its allocator and runtime stand between
// the program and the system: what a check sees of pages, mappings and opened files
// is then the sanitizer's, not the program's.
namespace halvo::test {

// g++ says so with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kUnderSanitizer = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
inline constexpr bool kUnderSanitizer = false;
#endif

}  // namespace halvo::test
