# Every library comes from a Debian package installed by scripts/install-deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(date REQUIRED)
find_package(CLI11 REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(LIBGIT2 REQUIRED IMPORTED_TARGET libgit2)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_library(HTTPLIB_LIBRARY cpp-httplib REQUIRED)
add_library(cpp-httplib INTERFACE)
target_include_directories(cpp-httplib INTERFACE ${HTTPLIB_INCLUDE_DIR})
target_link_libraries(cpp-httplib INTERFACE ${HTTPLIB_LIBRARY} OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
# The packaged library is built with these; without them the headers' structs
# (Request, Response, ...) do not match the library's layout.
target_compile_definitions(cpp-httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)

# libcurl, libpq and libgit2 each pull in dozens of further libraries (TLS,
# Kerberos, LDAP, SSH, ...); libcrypto and ICU are large; libyaml and the
# sound libraries are needed by few commands. The application
# opens them at their first use (src/support/lazy_library.h): it is compiled
# against their headers only and names each library by the soname of the file
# found here.
function(halvo_soname var library_file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${library_file}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  set(soname "${CMAKE_MATCH_1}")
  if(NOT rc EQUAL 0 OR NOT soname)
    message(FATAL_ERROR "no soname in ${library_file}")
  endif()
  set(${var} "${soname}" PARENT_SCOPE)
endfunction()
get_target_property(halvo_curl_file CURL::libcurl LOCATION)
halvo_soname(halvo_soname_curl "${halvo_curl_file}")
halvo_soname(halvo_soname_pq "${PostgreSQL_LIBRARY}")
halvo_soname(halvo_soname_git2 "${pkgcfg_lib_LIBGIT2_git2}")
get_target_property(halvo_crypto_file OpenSSL::Crypto LOCATION)
halvo_soname(halvo_soname_crypto "${halvo_crypto_file}")
halvo_soname(halvo_soname_icuuc "${pkgcfg_lib_ICU_icuuc}")
halvo_soname(halvo_soname_yaml "${pkgcfg_lib_YAML_yaml}")
# RtMidi is linked from its static library; the sound libraries under it are
# opened at their first use.
find_library(HALVO_RTMIDI_STATIC NAMES librtmidi.a REQUIRED)
find_library(HALVO_ASOUND_LIBRARY NAMES asound REQUIRED)
find_library(HALVO_JACK_LIBRARY NAMES jack REQUIRED)
halvo_soname(halvo_soname_asound "${HALVO_ASOUND_LIBRARY}")
halvo_soname(halvo_soname_jack "${HALVO_JACK_LIBRARY}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/library_sonames.h CONTENT
"#pragma once
// Written by cmake/dependencies.cmake: the libraries opened at their first use.
#define HALVO_SONAME_CURL \"${halvo_soname_curl}\"
#define HALVO_SONAME_PQ \"${halvo_soname_pq}\"
#define HALVO_SONAME_GIT2 \"${halvo_soname_git2}\"
#define HALVO_SONAME_CRYPTO \"${halvo_soname_crypto}\"
#define HALVO_SONAME_ICUUC \"${halvo_soname_icuuc}\"
#define HALVO_SONAME_YAML \"${halvo_soname_yaml}\"
#define HALVO_SONAME_ASOUND \"${halvo_soname_asound}\"
#define HALVO_SONAME_JACK \"${halvo_soname_jack}\"
")
foreach(lib curl pq git2 crypto icu yaml rtmidi)
  add_library(halvo_lazy_${lib} INTERFACE)
  target_include_directories(halvo_lazy_${lib} INTERFACE ${CMAKE_BINARY_DIR}/generated)
endforeach()
target_include_directories(halvo_lazy_curl INTERFACE $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
target_include_directories(halvo_lazy_pq INTERFACE $<TARGET_PROPERTY:PostgreSQL::PostgreSQL,INTERFACE_INCLUDE_DIRECTORIES>)
target_include_directories(halvo_lazy_git2 INTERFACE $<TARGET_PROPERTY:PkgConfig::LIBGIT2,INTERFACE_INCLUDE_DIRECTORIES>)
target_include_directories(halvo_lazy_crypto INTERFACE $<TARGET_PROPERTY:OpenSSL::Crypto,INTERFACE_INCLUDE_DIRECTORIES>)
target_include_directories(halvo_lazy_icu INTERFACE $<TARGET_PROPERTY:PkgConfig::ICU,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(halvo_lazy_icu INTERFACE $<TARGET_PROPERTY:PkgConfig::ICU,INTERFACE_COMPILE_OPTIONS>)
target_compile_options(halvo_lazy_git2 INTERFACE $<TARGET_PROPERTY:PkgConfig::LIBGIT2,INTERFACE_COMPILE_OPTIONS>)
target_include_directories(halvo_lazy_yaml INTERFACE $<TARGET_PROPERTY:PkgConfig::YAML,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(halvo_lazy_yaml INTERFACE $<TARGET_PROPERTY:PkgConfig::YAML,INTERFACE_COMPILE_OPTIONS>)
target_include_directories(halvo_lazy_rtmidi INTERFACE $<TARGET_PROPERTY:PkgConfig::RTMIDI,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(halvo_lazy_rtmidi INTERFACE $<TARGET_PROPERTY:PkgConfig::RTMIDI,INTERFACE_COMPILE_OPTIONS>)
# The definitions of the sound libraries' functions follow RtMidi's archive on
# the link line, so they resolve what its objects call.
set(halvo_sound_library_sources src/platform/midi/alsa_library.cpp src/platform/midi/jack_library.cpp)
add_library(halvo_sound_libraries STATIC ${halvo_sound_library_sources})
target_include_directories(halvo_sound_libraries PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(halvo_lazy_rtmidi INTERFACE ${HALVO_RTMIDI_STATIC} halvo_sound_libraries Threads::Threads)
