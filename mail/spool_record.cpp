/*
 * Turns spool headers and records into their fixed little-endian byte layout and back, and splits
 * a whole spool file into its header, its whole records and a count of leftover bytes. Strings are
 * written as UTF-16 units into a zero-filled record, so the reserved bytes and the terminators
 * need no explicit write. EncodeSpoolRecord cuts over-long strings without a word, so
 * SpoolRecordProblem is the check to run before it.
 */
#include "mail/spool_record.h"

#include <cstring>

#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quillo {

namespace {

// 119 units, so the 120th unit of each string field stays zero as its terminator.
constexpr std::size_t kStringLimit = kSpoolStringUnits - 1;

void PutU16(char* at, std::uint16_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>(value >> 8);
}

std::uint16_t GetU16(const char* at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) | (static_cast<unsigned char>(at[1]) << 8));
}

// The cut to 119 units stops the writes before the field's last two bytes, which must already be
// zero.
void PutString(char* at, std::string_view text) {
  const std::u16string units = Utf8ToUtf16(CutToUnits(text, kStringLimit));
  for (std::size_t i = 0; i < units.size(); ++i) PutU16(at + 2 * i, units[i]);
  // The rest, terminator included, is already zero.
}

// Stops at the first zero unit or after 119 units, so a field whose 120th unit is not zero still
// decodes and reading never leaves the field.
std::string GetString(const char* at) {
  std::u16string units;
  for (std::size_t i = 0; i < kStringLimit; ++i) {
    const char16_t unit = GetU16(at + 2 * i);
    if (unit == 0) break;
    units.push_back(unit);
  }
  return Utf16ToUtf8(units);
}

}  // namespace

std::string EncodeSpoolHeader(const SpoolHeader& header) {
  std::string bytes(kSpoolHeaderSize, '\0');
  PutU16(bytes.data(), header.format);
  PutU16(bytes.data() + 2, header.startCounter);
  // The 32-bit size goes in two 16-bit halves, low half first: 484 gives the bytes E4 01 00 00.
  PutU16(bytes.data() + 4, static_cast<std::uint16_t>(header.recordSize & 0xFFFF));
  PutU16(bytes.data() + 6, static_cast<std::uint16_t>(header.recordSize >> 16));
  return bytes;
}

SpoolHeader DecodeSpoolHeader(std::string_view bytes) {
  SpoolHeader header;
  header.format = GetU16(bytes.data());
  header.startCounter = GetU16(bytes.data() + 2);
  header.recordSize = GetU16(bytes.data() + 4) | (std::uint32_t{GetU16(bytes.data() + 6)} << 16);
  return header;
}

// Lengths are counted in UTF-16 units, the unit the record stores, so a string that is short in
// UTF-8 characters can still be refused. A zero character would end the stored string early. The
// first problem found is the one returned.
std::string SpoolRecordProblem(const SpoolRecord& record) {
  if (Utf16Length(record.audioPath) > kStringLimit) {
    return Format("the recording path is longer than %zu characters: %s", kStringLimit, record.audioPath.c_str());
  }
  if (Utf16Length(record.recipients) > kStringLimit) {
    return Format("the recipients are longer than %zu characters (queue a group by its name)", kStringLimit);
  }
  if (record.audioPath.find('\0') != std::string::npos || record.recipients.find('\0') != std::string::npos) {
    return "a zero character cannot be stored";
  }
  return std::string();
}

SpoolRecordBytes EncodeSpoolRecord(const SpoolRecord& record) {
  SpoolRecordBytes bytes{};
  PutString(bytes.data() + kSpoolPathOffset, record.audioPath);
  PutString(bytes.data() + kSpoolRecipientsOffset, record.recipients);
  return bytes;
}

SpoolRecord DecodeSpoolRecord(const SpoolRecordBytes& bytes) {
  return {GetString(bytes.data() + kSpoolPathOffset), GetString(bytes.data() + kSpoolRecipientsOffset)};
}

// The header is decoded without checking Valid(); callers decide. With fewer than 8 bytes there is
// no header and every byte counts as trailing. For example, 8 + 484 + 100 bytes give one record
// and 100 trailing bytes.
SpoolContents ParseSpool(std::string_view bytes) {
  SpoolContents contents;
  if (bytes.size() < kSpoolHeaderSize) {
    contents.trailingBytes = bytes.size();
    return contents;
  }
  contents.hasHeader = true;
  contents.header = DecodeSpoolHeader(bytes);
  std::string_view payload = bytes.substr(kSpoolHeaderSize);
  while (payload.size() >= kSpoolRecordSize) {
    SpoolRecordBytes record;
    std::memcpy(record.data(), payload.data(), kSpoolRecordSize);
    contents.records.push_back(record);
    payload.remove_prefix(kSpoolRecordSize);
  }
  contents.trailingBytes = payload.size();
  return contents;
}

std::string SpoolFilePath() { return AppendPath(DataFolder(), kSpoolFileName); }

}  // namespace quillo
