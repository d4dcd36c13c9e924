/*
 * Validates an Ogg Opus byte buffer page by page and gathers what its headers and granule
 * positions say. ReadOggOpusInfo walks the pages in order and checks each one's framing, size and
 * checksum (through OggChecksum) before it looks at the contents. The first page must hold the
 * OpusHead, the second must open the OpusTags, and later pages must keep the serial, the sequence
 * and non-decreasing granules. Refuse turns any failure into nullopt with a reason, and a result
 * is returned only when a page flagged last ends the buffer.
 */
#include "audio/ogg_opus_info.h"

#include <array>
#include <cstring>
#include <vector>

#include "audio/riff.h"

namespace quillo {

namespace {

constexpr std::size_t kPageHeaderSize = 27;
constexpr int kFlagContinued = 1;
constexpr int kFlagFirst = 2;
constexpr int kFlagLast = 4;
constexpr std::size_t kOpusHeadSize = 19;

// Built once, on first use. Entry i is the CRC register after byte i is shifted through it from
// the top bit, so OggChecksum handles a whole byte with one lookup instead of eight shifts.
const std::array<std::uint32_t, 256>& ChecksumTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

// Granule positions are signed 64-bit, so the all-ones pattern comes out as -1, which the page
// loop skips.
std::int64_t GetLe64(const unsigned char* p) {
  return static_cast<std::int64_t>(std::uint64_t{GetLe32(p)} | (std::uint64_t{GetLe32(p + 4)} << 32));
}

// Stores the reason only when the caller asked for one; returning nullopt lets each check end in a
// single return statement.
std::optional<OggOpusInfo> Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::uint32_t OggChecksum(std::span<const unsigned char> bytes) {
  const auto& table = ChecksumTable();
  std::uint32_t crc = 0;
  // Works most significant bit first, with a zero start and no final inversion, so a whole page
  // with its checksum field zeroed gives the value stored in that field.
  for (unsigned char b : bytes) crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xff];
  return crc;
}

std::optional<OggOpusInfo> ReadOggOpusInfo(std::span<const unsigned char> bytes, std::string* why) {
  OggOpusInfo info;
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  bool ended = false;
  std::vector<unsigned char> page;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string where = " (page at byte " + std::to_string(at) + ")";
    if (ended) return Refuse(why, "data after the last page" + where);
    // Each size check subtracts from the bytes still left, so no sum can overflow past the end of
    // the buffer.
    if (bytes.size() - at < kPageHeaderSize) return Refuse(why, "a page header is cut short" + where);
    const unsigned char* h = bytes.data() + at;
    // Checks the capture pattern and stream structure version 0.
    if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return Refuse(why, "not an Ogg page" + where);
    const int flags = h[5];
    // Only the continued, first and last bits are defined.
    if (flags > 7) return Refuse(why, "unknown page flags" + where);
    const std::int64_t granule = GetLe64(h + 6);
    const std::size_t segments = h[26];
    if (bytes.size() - at - kPageHeaderSize < segments) return Refuse(why, "a page's segment table is cut short" + where);
    std::size_t body = 0;
    // The body size is the sum of the lacing values; 255 segments of 255 bytes give at most 65025.
    for (std::size_t i = 0; i < segments; ++i) body += h[kPageHeaderSize + i];
    const std::size_t pageSize = kPageHeaderSize + segments + body;
    if (bytes.size() - at < pageSize) return Refuse(why, "a page is cut short" + where);
    page.assign(h, h + pageSize);
    // The stored checksum was computed with its own field zeroed, so a copy is zeroed to recompute
    // it without altering the input.
    std::memset(page.data() + 22, 0, 4);
    if (OggChecksum(page) != GetLe32(h + 22)) return Refuse(why, "a page fails its checksum" + where);

    const unsigned char* data = h + kPageHeaderSize + segments;
    if (info.pages == 0) {
      serial = GetLe32(h + 14);
      sequence = GetLe32(h + 18);
      // The identification header is alone on the first page.
      if (flags != kFlagFirst || segments != 1 || body < kOpusHeadSize || body == 255 ||
          std::memcmp(data, "OpusHead", 8) != 0) {
        return Refuse(why, "the stream does not start with an OpusHead page");
      }
      // The upper nibble of the version byte must be zero, and zero channels is refused.
      if ((data[8] & 0xf0) != 0 || data[9] == 0) return Refuse(why, "unsupported OpusHead");
      info.channels = data[9];
      info.preSkip = GetLe16(data + 10);
      info.inputRate = GetLe32(data + 12);
      const int family = data[18];
      // Family 0 allows only mono or stereo, with no channel mapping table, so the head is exactly
      // 19 bytes.
      if (family == 0 && (info.channels > 2 || body != kOpusHeadSize)) return Refuse(why, "bad OpusHead");
      if (granule != 0) return Refuse(why, "the OpusHead page has a granule position");
    } else {
      if (GetLe32(h + 14) != serial) return Refuse(why, "more than one logical stream" + where);
      // The pre-increment means each page must carry the previous page's sequence number plus one.
      if (GetLe32(h + 18) != ++sequence) return Refuse(why, "a page is missing" + where);
      if (flags & kFlagFirst) return Refuse(why, "a second first page" + where);
      // The second page must start a fresh packet that opens with OpusTags.
      if (info.pages == 1 && ((flags & kFlagContinued) || body < 8 || std::memcmp(data, "OpusTags", 8) != 0)) {
        return Refuse(why, "no OpusTags header after the OpusHead");
      }
      // A granule of -1 leaves endGranule unchanged; any other granule must not be lower than the
      // one before it.
      if (granule != -1) {
        if (granule < info.endGranule) return Refuse(why, "the granule position goes back" + where);
        info.endGranule = granule;
      }
      // Set by the page flagged last; the top of the loop then refuses any bytes that follow it.
      ended = (flags & kFlagLast) != 0;
    }
    ++info.pages;
    at += pageSize;
  }
  // A lone OpusHead page leaves the loop with only one page counted.
  if (info.pages < 2) return Refuse(why, "no OpusTags header after the OpusHead");
  if (!ended) return Refuse(why, "the stream has no last page (the file is cut short)");
  // Otherwise samples() would come out negative.
  if (info.endGranule < info.preSkip) return Refuse(why, "the end granule is before the pre-skip");
  return info;
}

}  // namespace quillo
