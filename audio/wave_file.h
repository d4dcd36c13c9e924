// Finding the format and the sample data of a RIFF WAVE file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace quillo {

struct WaveFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint32_t bytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;  // 0 when the "fmt " body is shorter than 18 bytes
  // How the samples are stored: kWaveFormatPcm, kWaveFormatIeeeFloat or
  // kWaveFormatGsm610 (for an extensible file, its sub-format), and the bytes
  // each PCM or float sample takes (1..4).
  std::uint16_t encoding = 0;
  int sampleBytes = 0;
};

struct WaveLayout {
  WaveFormat format;
  std::int64_t dataStart = 0;    // file offset of the first byte of the data body
  std::uint32_t dataSize = 0;    // as stored; kUnfinishedSize runs to the end of the file
};

// Walks the chunks of the open file (skipping anything wrapped ahead of the
// RIFF header and every chunk other than "fmt " and "data"), checks the
// format, and leaves the file at the start of the data body. Readable:
// integer PCM of 8, 16, 24 or 32 bits, 32-bit float and GSM 06.10, plain or
// in an extensible format. Answers a
// StreamStatus: 0, 3 (not a usable WAV file) or 5 (format not supported);
// `reason`, when given, receives a short explanation of a failure.
std::uint8_t ReadWaveLayout(File& file, WaveLayout& layout, std::string* reason = nullptr);

// The bytes the data chunk of the WAV file at `path` claims beyond the end of the
// file, with the size it claims through `claimed`: 0 for a complete file, for an
// unfinished one (which reads to its end) and for anything that is not WAV.
std::int64_t MissingWaveData(const std::string& path, std::uint32_t* claimed = nullptr);

}  // namespace quillo
