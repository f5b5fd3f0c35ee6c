#pragma once
// Whether this build runs under a sanitizer. Its allocator and runtime stand between
// the program and the system: what a check sees of pages, mappings and opened files
// is then the sanitizer's, not the program's.
namespace halvo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

}  // namespace halvo::test
