// The send spool file "qusend.lst": an 8-byte header and 484-byte records,
// the oldest first. All integers little-endian; strings UTF-16LE.
//
//   header  0 uint16 format (1) | 2 uint16 start counter | 4 uint32 record size (484)
//   record  0 4 bytes reserved (zero) | 4 path, 120 units | 244 recipients, 120 units
//
// Each string holds at most 119 characters and ends with a zero unit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillo {

inline constexpr const char* kSpoolFileName = "qusend.lst";
inline constexpr std::uint16_t kSpoolFormat = 1;
inline constexpr std::uint32_t kSpoolRecordSize = 484;
inline constexpr std::size_t kSpoolHeaderSize = 8;
inline constexpr std::size_t kSpoolStringUnits = 120;
inline constexpr std::size_t kSpoolPathOffset = 4;
inline constexpr std::size_t kSpoolRecipientsOffset = kSpoolPathOffset + 2 * kSpoolStringUnits;
// A spool still waiting after this many starts without progress is dropped.
inline constexpr int kSpoolStartLimit = 2;

struct SpoolRecord {
  std::string audioPath;   // the recording (16-bit PCM WAV)
  std::string recipients;  // one address, several separated by commas, or a group name
};

using SpoolRecordBytes = std::array<char, kSpoolRecordSize>;

struct SpoolHeader {
  std::uint16_t format = kSpoolFormat;
  std::uint16_t startCounter = 0;
  std::uint32_t recordSize = kSpoolRecordSize;

  bool Valid() const { return format == kSpoolFormat && recordSize == kSpoolRecordSize; }
};

std::string EncodeSpoolHeader(const SpoolHeader& header);
// `bytes` holds at least kSpoolHeaderSize bytes.
SpoolHeader DecodeSpoolHeader(std::string_view bytes);

// Why the record cannot be stored (a string longer than 119 characters would
// have to be cut, and a cut path or address names something else); empty
// when it can.
std::string SpoolRecordProblem(const SpoolRecord& record);

// The record's bytes; each string is cut to 119 characters.
SpoolRecordBytes EncodeSpoolRecord(const SpoolRecord& record);
// Reads both strings up to their zero unit, unit 119 forced to zero.
SpoolRecord DecodeSpoolRecord(const SpoolRecordBytes& bytes);

// A spool file's bytes taken apart.
struct SpoolContents {
  bool hasHeader = false;  // at least 8 bytes
  SpoolHeader header;
  std::vector<SpoolRecordBytes> records;
  std::size_t trailingBytes = 0;  // after the last whole record
};
SpoolContents ParseSpool(std::string_view bytes);

// "qusend.lst" in the data folder.
std::string SpoolFilePath();

}  // namespace quillo
