// Spool file bytes for the spool tests, made independently of the reader under test.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "mail/spool_record.h"

namespace quillo::test {

inline std::string HeaderBytes(std::uint16_t counter, std::uint16_t format = 1, std::uint32_t recordSize = 484) {
  return EncodeSpoolHeader({format, counter, recordSize});
}

inline std::string RecordBytes(const SpoolRecord& record) {
  const SpoolRecordBytes bytes = EncodeSpoolRecord(record);
  return std::string(bytes.data(), bytes.size());
}

// Record n: "/spool/quillo<n>.wav" for "r<n>@x.org".
inline SpoolRecord NumberedRecord(int n) {
  return {"/spool/quillo" + std::to_string(n) + ".wav", "r" + std::to_string(n) + "@x.org"};
}

inline bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace quillo::test
