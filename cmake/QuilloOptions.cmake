# Compiler warnings and the sanitizer builds shared by every target.

set(QUILLO_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (address + undefined) or 'thread'")
set_property(CACHE QUILLO_SANITIZE PROPERTY STRINGS "" address thread)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Werror)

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
