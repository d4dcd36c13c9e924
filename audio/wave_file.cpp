/*
 * Locates the format and the sample data of a RIFF WAVE file, and measures how much of a claimed
 * data chunk lies past the end of the file. ReadWaveLayout first skips anything wrapped ahead of
 * the RIFF/WAVE header. It then uses Walk::FindChunk to reach "fmt ", reads the format fields, and
 * searches on from there for "data". Channels, rate and encoding are checked only after the data
 * chunk is found, and those checks never move the file. Walk carries the file and the optional
 * reason string, so every failure is a single `return walk.Fail(...)`. MissingWaveData opens a
 * file by path, reuses ReadWaveLayout, and compares the claimed end of the data with the file's
 * size.
 */
#include "audio/wave_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "audio/riff.h"
#include "audio/stream.h"
#include "platform/text.h"

namespace quillo {

namespace {

// 16 bytes cover the fixed fields read at offsets 0 to 15, and the maximum sizes the stack buffer
// `body`.
constexpr std::uint32_t kMinFormatSize = 16;
constexpr std::uint32_t kMaxFormatSize = 8192;
// Rates from 1 up to this value are accepted by the range check in ReadWaveLayout.
constexpr std::uint32_t kMaxRate = 196000;

struct Walk {
  File& file;
  std::string* reason;

  // The text is stored only when a reason string was given, and the status passes through
  // unchanged.
  std::uint8_t Fail(std::uint8_t status, std::string text) {
    if (reason) *reason = std::move(text);
    return status;
  }

  // Moves forward `bytes` from the current offset.
  bool Skip(std::int64_t bytes) {
    // A negative position counts as a failure, so Skip never seeks from an unknown offset.
    const std::int64_t here = file.Position();
    return here >= 0 && file.Seek(here + bytes);
  }

  // Reads chunk headers until one with `id`; returns its body size through `size`.
  std::uint8_t FindChunk(const char (&id)[5], std::uint32_t& size) {
    unsigned char header[8];
    for (;;) {
      if (file.ReadFully(header, sizeof header) != static_cast<ssize_t>(sizeof header)) {
        return Fail(kStreamBadInput, Format("no \"%s\" chunk", id));
      }
      // `size` is set before the id test, so on a match the caller has the body size and the file
      // sits at the body's first byte.
      size = GetLe32(header + 4);
      if (IsId(header, id)) return kStreamOk;
      // Chunk bodies are padded to an even length, so size 5 skips 6 and size 6 skips 6; 64-bit
      // arithmetic keeps 0xFFFFFFFF from wrapping to 0.
      const std::int64_t padded = (std::int64_t{size} + 1) & ~std::int64_t{1};
      if (padded > std::numeric_limits<std::int32_t>::max() || !Skip(padded)) {
        return Fail(kStreamBadInput, Format("chunk size %u out of range", size));
      }
    }
  }
};

}  // namespace

std::uint8_t ReadWaveLayout(File& file, WaveLayout& layout, std::string* reason) {
  Walk walk{file, reason};
  unsigned char head[12];
  for (;;) {
    if (file.ReadFully(head, sizeof head) != static_cast<ssize_t>(sizeof head)) {
      return walk.Fail(kStreamBadInput, "no RIFF WAVE header");
    }
    if (IsId(head, "RIFF") && IsId(head + 8, "WAVE")) break;
    // Something wrapped around the file: skip it by its size.
    const std::int64_t padded = (std::int64_t{GetLe32(head + 4)} + 1) & ~std::int64_t{1};
    // Twelve bytes were read, but the size counts only the 4 after the size field, hence padded -
    // 4. Padded sizes 0, 2 and 4 are rejected, so each skip moves forward by at least 2 bytes.
    if (padded < 5 || !walk.Skip(padded - 4)) return walk.Fail(kStreamBadInput, "no RIFF WAVE header");
  }

  std::uint32_t formatSize = 0;
  // The search for "data" continues from here, so a "data" chunk placed before "fmt " is never
  // found.
  if (const std::uint8_t status = walk.FindChunk("fmt ", formatSize); status != kStreamOk) return status;
  if (formatSize < kMinFormatSize || formatSize > kMaxFormatSize) {
    return walk.Fail(kStreamBadInput, Format("\"fmt \" chunk of %u bytes", formatSize));
  }
  unsigned char body[kMaxFormatSize];
  if (file.ReadFully(body, formatSize) != static_cast<ssize_t>(formatSize)) {
    return walk.Fail(kStreamBadInput, "short \"fmt \" chunk");
  }
  // An odd-sized body is followed by a pad byte, which is skipped so the next chunk header is read
  // in step.
  if ((formatSize & 1) != 0 && !walk.Skip(1)) return walk.Fail(kStreamBadInput, "short \"fmt \" chunk");
  WaveFormat& format = layout.format;
  format.tag = GetLe16(body);
  format.channels = GetLe16(body + 2);
  format.rate = GetLe32(body + 4);
  format.bytesPerSecond = GetLe32(body + 8);
  format.blockAlign = GetLe16(body + 12);
  format.bitsPerSample = GetLe16(body + 14);
  format.extraSize = formatSize >= 18 ? GetLe16(body + 16) : 0;

  if (const std::uint8_t status = walk.FindChunk("data", layout.dataSize); status != kStreamOk) return status;
  // The data body starts right after its header, where FindChunk left the file.
  layout.dataStart = file.Position();

  // The upper limit fits the 8-bit channel count that streams keep.
  if (format.channels < 1 || format.channels > 255) {
    return walk.Fail(kStreamBadInput, Format("%u channels", format.channels));
  }
  if (format.rate < 1 || format.rate > kMaxRate) {
    return walk.Fail(kStreamBadInput, Format("sample rate %u Hz out of range", format.rate));
  }
  format.encoding = format.tag;
  if (format.tag == kWaveFormatExtensible) {
    // cbSize 22: valid bits, channel mask, then the sub-format GUID whose first two
    // bytes are the format tag and whose rest is fixed.
    static constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // The sub-format needs bytes 24 to 39: cbSize sits at 16, valid bits at 18, the channel mask
    // at 20 and the GUID at 24.
    if (formatSize < 40 || format.extraSize < 22) {
      return walk.Fail(kStreamBadInput, Format("extensible \"fmt \" chunk of %u bytes", formatSize));
    }
    if (std::memcmp(body + 26, kGuidTail, sizeof kGuidTail) != 0) {
      return walk.Fail(kStreamUnsupported, "extensible format with an unknown sub-format");
    }
    format.encoding = GetLe16(body + 24);
  }
  if (format.encoding == kWaveFormatPcm) {
    // Samples take whole bytes; 12 bits sit in 2, 20 in 3.
    format.sampleBytes = (format.bitsPerSample + 7) / 8;
    if (format.bitsPerSample < 1 || format.sampleBytes > 4) {
      return walk.Fail(kStreamUnsupported, Format("%u-bit PCM is not supported", format.bitsPerSample));
    }
  } else if (format.encoding == kWaveFormatIeeeFloat) {
    format.sampleBytes = 4;
    if (format.bitsPerSample != 32) {
      return walk.Fail(kStreamUnsupported, Format("%u-bit float is not supported", format.bitsPerSample));
    }
  } else if (format.encoding != kWaveFormatGsm610 || format.tag == kWaveFormatExtensible) {
    return walk.Fail(kStreamUnsupported, Format("format tag %u is not supported", format.encoding));
  }
  return kStreamOk;
}

std::int64_t MissingWaveData(const std::string& path, std::uint32_t* claimed) {
  if (claimed) *claimed = 0;
  // The file is opened with read-write sharing, so a file that another handle is still writing can
  // be examined.
  File file = OpenFile(path, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting);
  WaveLayout layout;
  // An unfinished size runs to the end of the file by definition, so nothing is counted as
  // missing.
  if (!file.valid() || ReadWaveLayout(file, layout) != kStreamOk || layout.dataSize == kUnfinishedSize) return 0;
  if (claimed) *claimed = layout.dataSize;
  // With dataStart 44, dataSize 1000 and a file of 544 bytes, 500 bytes are missing; a file longer
  // than its claim gives 0.
  return std::max<std::int64_t>(layout.dataStart + layout.dataSize - file.Size(), 0);
}

}  // namespace quillo
