# Compiler warnings and the sanitizer builds shared by every target.

set(QUILLO_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (address + undefined) or 'thread'")
set_property(CACHE QUILLO_SANITIZE PROPERTY STRINGS "" address thread)

# Warnings are errors in the project's own scripts and CI (QUILLO_WERROR=ON);
# a plain build, as packagers make it, only shows them, since compilers differ
# in their false positives (GCC 12 at -O3 warns inside std::string).
option(QUILLO_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
else()
  add_compile_options(-Wshadow-uncaptured-local)
endif()
if(QUILLO_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12 at -O3 reports a memcpy overlap inside std::string's own inlined code
# (GCC bug 105329, fixed in 13): a false positive, silenced only there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<CONFIG:Release>:-Wno-restrict>)
endif()

# The fuzz build (clang): everything carries libFuzzer's coverage and the
# address and undefined-behaviour sanitizers; tests/fuzz links the fuzzers.
option(QUILLO_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)
if(QUILLO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUILLO_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  if(NOT QUILLO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QUILLO_FUZZ brings its own sanitizers: leave QUILLO_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUILLO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUILLO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUILLO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUILLO_SANITIZE must be empty, 'address' or 'thread'")
endif()

# quillo_add_library(name folder sources...) builds one folder's static library.
function(quillo_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
