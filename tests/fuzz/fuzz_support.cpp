/*
 * Gives fuzz targets one scratch folder per process, made on first use, set as QUILLO_HOME and
 * removed at exit, plus a helper that writes each input there.
 */
#include "tests/fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillo::fuzz {

namespace {

struct Scratch {
  Scratch() {
    // Uses /dev/shm when it is writable, otherwise /tmp.
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/quillo-fuzz-XXXXXX";
    // mkdtemp rewrites the Xs in place, so pattern becomes the real path.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    ::setenv("QUILLO_HOME", path.c_str(), 1);
  }
  ~Scratch() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchFolder() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checking after close also catches failures that only show on flush.
  if (!out) std::abort();
  return path;
}

}  // namespace quillo::fuzz
