/*
 * Checks an MP3 byte image and summarises it. A trailing ID3v1 tag is cut off and a leading ID3v2
 * tag skipped, then layer III frame headers are walked back to back up to the end. Every frame
 * must share the first frame's version, rate and channel count and fit wholly in the data. A
 * leading Xing/Info frame, with LAME's delay and padding when present, is kept out of the frame
 * count and average bit rate. Any malformed or cut-short part refuses the whole input with a
 * reason.
 */
#include "audio/mp3_info.h"

#include <cstring>

namespace quillo {

namespace {

constexpr int kId3HeaderSize = 10;
constexpr int kId3v1Size = 128;

// Layer III bit rates in kbit/s by index 1..14.
constexpr int kMpeg1BitRates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kMpeg2BitRates[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::int32_t kMpeg1Rates[3] = {44100, 48000, 32000};

struct FrameHeader {
  int version = 0;  // 1, 2 or 25
  std::int32_t rate = 0;
  int channels = 0;
  int bitRateKbps = 0;
  int size = 0;  // bytes, header included
  int samples = 0;
  bool checksum = false;  // a 16-bit CRC follows the header
};

std::optional<FrameHeader> ParseFrameHeader(const unsigned char* p) {
  // Frame sync is 0xff followed by three set bits.
  if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0) return std::nullopt;
  const int versionBits = (p[1] >> 3) & 3;
  const int layerBits = (p[1] >> 1) & 3;
  const int bitRateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  // Version bits 1, bit-rate index 15 and rate index 3 are reserved; index 0 is free format; layer
  // bits 1 mean layer III.
  if (versionBits == 1 || layerBits != 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3) {
    return std::nullopt;  // reserved values, free format or not layer III
  }
  FrameHeader h;
  // Version bits 3 are MPEG-1, 2 are MPEG-2 and 0 are MPEG-2.5, which halves or quarters the
  // MPEG-1 rates.
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  const int divisor = h.version == 1 ? 1 : h.version == 2 ? 2 : 4;
  h.rate = kMpeg1Rates[rateIndex] / divisor;
  h.bitRateKbps = h.version == 1 ? kMpeg1BitRates[bitRateIndex] : kMpeg2BitRates[bitRateIndex];
  // Channel mode 3 is mono; every other mode carries two channels.
  h.channels = (p[3] >> 6) == 3 ? 1 : 2;
  h.samples = h.version == 1 ? 1152 : 576;
  // A clear protection bit means a CRC follows the header.
  h.checksum = (p[1] & 1) == 0;
  const int padding = (p[2] >> 1) & 1;
  // For example, MPEG-1 at 128 kbit/s and 44100 Hz gives 144 x 128000 / 44100, which truncates to
  // 417, plus the padding byte.
  h.size = (h.samples / 8) * h.bitRateKbps * 1000 / h.rate + padding;
  return h;
}

std::uint32_t GetBe32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads the Xing/Info header (and LAME's delay and padding) of the first frame, if it is one.
bool ReadInfoFrame(const unsigned char* frame, const FrameHeader& h, Mp3Info& info) {
  // The side information size depends on version and channel count; the Xing tag follows it.
  const int sideInfo = h.version == 1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
  std::size_t at = 4 + (h.checksum ? 2 : 0) + static_cast<std::size_t>(sideInfo);
  const auto size = static_cast<std::size_t>(h.size);
  if (at + 8 > size) return false;
  if (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0) return false;
  const std::uint32_t flags = GetBe32(frame + at + 4);
  at += 8;
  // The optional fields named by the flags are skipped: frame count, byte count, the 100-byte
  // table and the quality field.
  at += (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
  if (at + 24 <= size && std::memcmp(frame + at, "LAME", 4) == 0) {
    // Delay and padding are two 12-bit values packed into three bytes. For example, 0x24 0x05 0x7c
    // gives a delay of 576 and padding of 1404.
    const unsigned char* d = frame + at + 21;
    info.encoderDelay = (d[0] << 4) | (d[1] >> 4);
    info.encoderPadding = ((d[1] & 0x0f) << 8) | d[2];
  }
  return true;
}

std::optional<Mp3Info> Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::optional<Mp3Info> ReadMp3Info(std::span<const unsigned char> bytes, std::string* why) {
  std::size_t end = bytes.size();
  // An ID3v1 tag is the last 128 bytes, starting with "TAG".
  if (end >= kId3v1Size && std::memcmp(bytes.data() + end - kId3v1Size, "TAG", 3) == 0) end -= kId3v1Size;
  std::size_t at = 0;
  if (end >= 3 && std::memcmp(bytes.data(), "ID3", 3) == 0) {
    if (end < kId3HeaderSize) return Refuse(why, "the ID3v2 tag is cut short");
    const unsigned char* t = bytes.data();
    // Only major versions 2 to 4 are accepted, and a revision of 0xff is refused.
    if (t[3] < 2 || t[3] > 4 || t[4] == 0xff) return Refuse(why, "unknown ID3v2 version");
    std::size_t size = 0;
    // The size is syncsafe: 7 bits per byte, so 00 00 02 01 gives 257.
    for (int i = 6; i < 10; ++i) {
      if (t[i] & 0x80) return Refuse(why, "bad ID3v2 tag size");
      size = (size << 7) | t[i];
    }
    // A version 2.4 tag with the footer flag set is followed by another 10 bytes.
    const bool footer = t[3] == 4 && (t[5] & 0x10) != 0;
    at = kId3HeaderSize + size + (footer ? kId3HeaderSize : 0);
    if (at > end) return Refuse(why, "the ID3v2 tag is cut short");
  }

  Mp3Info info;
  std::int64_t frames = 0;
  std::int64_t bitRateSum = 0;
  while (at < end) {
    if (end - at < 4) return Refuse(why, "a frame header is cut short");
    const auto h = ParseFrameHeader(bytes.data() + at);
    if (!h) return Refuse(why, "no MPEG layer III frame at byte " + std::to_string(at));
    if (frames == 0) {
      info.version = h->version;
      info.rate = h->rate;
      info.channels = h->channels;
      info.samplesPerFrame = h->samples;
    } else if (h->version != info.version || h->rate != info.rate || h->channels != info.channels) {
      return Refuse(why, "the frame at byte " + std::to_string(at) + " changes the stream's format");
    }
    // The whole frame must lie before the end, or the ID3v1 tag if there is one.
    if (static_cast<std::size_t>(h->size) > end - at) return Refuse(why, "the last frame is cut short");
    if (frames == 0 && ReadInfoFrame(bytes.data() + at, *h, info)) {
      info.infoFrame = true;
    } else {
      bitRateSum += h->bitRateKbps;
      ++info.frames;
    }
    ++frames;
    at += static_cast<std::size_t>(h->size);
  }
  if (frames == 0) return Refuse(why, "no MPEG audio frames");
  // The average is rounded to nearest. For example, a sum of 385 over 3 frames gives (385 + 1) / 3
  // = 128.
  if (info.frames > 0) info.bitRateKbps = static_cast<int>((bitRateSum + info.frames / 2) / info.frames);
  const std::int64_t total = info.frames * info.samplesPerFrame;
  // Delay and padding that together exceed the decoded samples are dropped, so the sample count
  // never goes negative.
  if (info.encoderDelay + info.encoderPadding > total) {
    info.encoderDelay = 0;
    info.encoderPadding = 0;  // a tag that does not fit the frames is not believed
  }
  info.samples = total - info.encoderDelay - info.encoderPadding;
  return info;
}

}  // namespace quillo
