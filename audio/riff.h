// Little-endian fields and chunk ids of RIFF WAVE files.
#pragma once

#include <cstdint>
#include <cstring>

namespace quillo {

inline constexpr std::uint16_t kWaveFormatPcm = 1;
inline constexpr std::uint16_t kWaveFormatIeeeFloat = 3;
inline constexpr std::uint16_t kWaveFormatGsm610 = 49;
// The real format is the sub-format GUID's first two bytes (what writers of
// more than 16 bits or 2 channels use, and some for any PCM).
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
// Size fields of a file whose writer has not finished it.
inline constexpr std::uint32_t kUnfinishedSize = 0xFFFFFFFF;

inline std::uint16_t GetLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t GetLe32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline void PutLe16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutLe32(unsigned char* p, std::uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}
inline void PutId(unsigned char* p, const char (&id)[5]) { std::memcpy(p, id, 4); }
inline bool IsId(const unsigned char* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

}  // namespace quillo
