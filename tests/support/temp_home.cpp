/*
 * Creates uniquely named folders under TMPDIR, or under /tmp when that is unset or empty, and
 * removes them with all their contents on destruction. TempHome also points QUILLO_HOME at its
 * folder for its lifetime, then restores the earlier value or unsets it.
 */
#include "tests/support/temp_home.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quillo::test {

namespace {

std::string MakeTempFolder(const char* prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the XXXXXX in place and creates the folder, so the pattern becomes the path.
  // A failure throws.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

TempHome::TempHome() : path_(MakeTempFolder("quillo-home-")) {
  if (const char* old = std::getenv("QUILLO_HOME")) {
    hadPrevious_ = true;
    previous_ = old;
  }
  ::setenv("QUILLO_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (hadPrevious_) {
    ::setenv("QUILLO_HOME", previous_.c_str(), 1);
  } else {
    ::unsetenv("QUILLO_HOME");
  }
  RemoveTree(path_);
}

TempFolder::TempFolder() : path_(MakeTempFolder("quillo-test-")) {}

TempFolder::~TempFolder() { RemoveTree(path_); }

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  // The error_code overload swallows any failure instead of throwing.
  std::filesystem::remove_all(path, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quillo::test
