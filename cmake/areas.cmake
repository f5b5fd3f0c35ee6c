# halvo_unity(TARGET [BATCH N])
# With HALVO_UNITY, the target's files are compiled HALVO_UNITY_BATCH (or N) at a time as one
# file: every file pays for loading the precompiled header and for instantiating the
# JSON library's templates (about a second each), so a clean build does that a few
# times less often. A file that cannot share (clashing names) sets SKIP_UNITY_BUILD_INCLUSION.
# The batch files are written here rather than by CMake's UNITY_BUILD, whose
# batches include each file by its absolute path: these include it by a path
# relative to the batch, so a clone in another folder has the same batch files,
# and the compiler cache serves it.
function(halvo_unity target)
  if(NOT HALVO_UNITY)
    return()
  endif()
  cmake_parse_arguments(U "" "BATCH" "" ${ARGN})
  set(size ${HALVO_UNITY_BATCH})
  if(U_BATCH)
    set(size ${U_BATCH})
  endif()
  get_target_property(sources ${target} SOURCES)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(batch)
  set(index 0)
  set(all_batched)
  list(LENGTH sources count)
  set(position 0)
  foreach(s IN LISTS sources)
    math(EXPR position "${position} + 1")
    get_source_file_property(alone ${s} SKIP_UNITY_BUILD_INCLUSION)
    if(s MATCHES "\\.cpp$" AND NOT alone)
      list(APPEND batch ${s})
    endif()
    list(LENGTH batch n)
    if(batch AND (n EQUAL size OR position EQUAL count))
      set(text "/* Batch of ${target}: written by halvo_unity (cmake/areas.cmake). */\n")
      foreach(b IN LISTS batch)
        get_filename_component(b ${b} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH rel ${dir} ${b})
        string(APPEND text "#include \"${rel}\"\n")
      endforeach()
      set(unity_file ${dir}/unity_${index}.cxx)
      file(CONFIGURE OUTPUT ${unity_file} CONTENT "${text}" @ONLY)
      # GCC warns of a class with outside linkage that holds a type of an
      # anonymous namespace when it is defined in an included file, since a
      # header would define it in many objects. In a batch every file is an
      # included one, yet each is still compiled once: the warning only fires
      # because of the batching, so it is off for the batch files alone.
      set_source_files_properties(${unity_file} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      target_sources(${target} PRIVATE ${unity_file})
      list(APPEND all_batched ${batch})
      set(batch)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(all_batched)
    # Still part of the target (so editors see them), compiled through the batches.
    set_source_files_properties(${all_batched} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
endfunction()

# halvo_area(NAME DIRS dir... [EXCLUDE file...] LIBS lib...)
# Builds the static library halvo_NAME from every .cpp below DIRS. Sources are
# found with CONFIGURE_DEPENDS so new files are picked up without touching CMake.
function(halvo_area name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;LIBS" ${ARGN})
  set(sources)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(x IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${x})
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// no sources yet\n")
    endif()
    set(sources ${stub})
  endif()
  add_library(halvo_${name} STATIC ${sources})
  target_include_directories(halvo_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(halvo_${name} PUBLIC ${A_LIBS} asio)
  if(TARGET halvo_pch)
    target_precompile_headers(halvo_${name} REUSE_FROM halvo_pch)
  endif()
  halvo_unity(halvo_${name})
endfunction()

# halvo_test(NAME DIRS dir... LIBS lib... [SPLIT suite...] [LONG suite...] [LOCKS suite=lock...])
# One GoogleTest binary per area. CTest runs each of its suites as an entry of
# its own (cmake/gtest_suites.cmake); the suites named in SPLIT run one entry per
# test (suites whose tests are long), the suites named in LONG stay one entry
# but start before the short ones (as the SPLIT entries do), and LOCKS keeps the
# entries of a suite from running beside others that take the same CTest
# resource lock (a shared port or folder). Each entry is a process of its own,
# so it gets a database of its own (tests/support/pg.h).
function(halvo_test name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS;SPLIT;LONG;LOCKS" ${ARGN})
  set(sources)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${A_LIBS} halvo_testkit GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(test_${name} PRIVATE ${HALVO_TEST_OPT})
  if(TARGET halvo_test_pch)
    target_precompile_headers(test_${name} REUSE_FROM halvo_test_pch)
  endif()
  halvo_unity(test_${name} BATCH ${HALVO_TEST_UNITY_BATCH})
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_suites.cmake)
  file(GENERATE OUTPUT ${suites_file} CONTENT
"set(HALVO_SUITES_NAME \"${name}\")
set(HALVO_SUITES_BINARY \"$<TARGET_FILE:test_${name}>\")
set(HALVO_SUITES_SPLIT \"${A_SPLIT}\")
set(HALVO_SUITES_LONG \"${A_LONG}\")
set(HALVO_SUITES_LOCKS \"${A_LOCKS}\")
set(HALVO_SUITES_TIMEOUT 900)
set(HALVO_SUITES_ENV \"HALVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};HALVO_BINARY_DIR=${CMAKE_BINARY_DIR}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites_file})
endfunction()
