/*
 * Defines the function pointers the header declares and fills them from libssl at most once per
 * process. LoadOpenSsl runs that resolution a single time and gives every caller the same result.
 */
#include "platform/net/openssl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace quillo {

#define QUILLO_OPENSSL_DEFINE(name) decltype(&::name) name = nullptr;
QUILLO_OPENSSL_FUNCTIONS(QUILLO_OPENSSL_DEFINE)
#undef QUILLO_OPENSSL_DEFINE

namespace {

std::string LoadFunctions() {
  // libssl brings libcrypto, and a handle's symbols include its dependencies'.
  void* library = ::dlopen(QUILLO_LIBSSL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    return std::string("cannot load ") + QUILLO_LIBSSL_SONAME + ": " + (reason ? reason : "unknown error");
  }
// Each name is looked up through the library handle. The first missing one ends the load, and its
// name goes into the message.
#define QUILLO_OPENSSL_RESOLVE(name)                                                   \
  name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                 \
  if (name == nullptr) return std::string(QUILLO_LIBSSL_SONAME " lacks " #name);
  QUILLO_OPENSSL_FUNCTIONS(QUILLO_OPENSSL_RESOLVE)
#undef QUILLO_OPENSSL_RESOLVE
  return {};
}

}  // namespace

bool LoadOpenSsl(std::string& error) {
  static std::once_flag once;
  static std::string failure;
  // call_once makes concurrent first callers wait for one load. A failure is kept and never
  // retried.
  std::call_once(once, [] { failure = LoadFunctions(); });
  if (!failure.empty()) error = failure;
  return failure.empty();
}

}  // namespace quillo
