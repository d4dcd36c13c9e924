# Compiler warnings and the sanitizer builds shared by every target.

set(QUILLO_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (address + undefined) or 'thread'")
set_property(CACHE QUILLO_SANITIZE PROPERTY STRINGS "" address thread)

# Warnings are errors in the project's own scripts and CI (QUILLO_WERROR=ON);
# a plain build, as packagers make it, only shows them, since compilers differ
# in their false positives (GCC 12 at -O3 warns inside std::string).
option(QUILLO_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
if(QUILLO_WERROR)
  add_compile_options(-Werror)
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
