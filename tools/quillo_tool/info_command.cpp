#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "audio/level_measures.h"
#include "audio/measure_gain.h"
#include "audio/riff.h"
#include "platform/text.h"
#include "tools/quillo_tool/audio_files.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

// The peak magnitude over the whole source, which is sought back to 0.
std::int32_t WholePeak(AudioSource& source) {
  std::vector<Sample> block(static_cast<std::size_t>(kMaxBlockFrames) * source.channels());
  std::int32_t peak = 0;
  for (std::int32_t done = 0; done < source.length();) {
    const int count = std::min(source.length() - done, kMaxBlockFrames);
    source.read(block.data(), count);
    peak = std::max(peak, PeakOf(block.data(), count, source.channels()));
    done += count;
  }
  source.seek(0);
  return peak;
}

// The peak relative to 16-bit full scale (32768), to a tenth of a dB.
std::string PeakDbfs(std::int32_t peak) {
  if (peak <= 0) return "-inf dBFS";
  const double dbfs = 20.0 * std::log10(static_cast<double>(peak) / (32768.0 * 16.0));
  return Format("%.1f", std::min(std::round(dbfs * 10) / 10, 0.0) + 0.0) + " dBFS";
}

}  // namespace

int InfoCommand(Args& args) {
  if (!args.UnknownOption().empty() || args.size() != 1) return Usage("info IN.wav");
  const std::string& path = args[0];
  SourceRef source;
  WaveLayout layout;
  if (!OpenInputWave(path, source, &layout)) return kExitFailed;

  const std::int32_t peak = WholePeak(*source);
  std::int32_t gainPercent = 100;
  MeasureGain(nullptr, kLevelTargetPercent, source, gainPercent);

  const std::uint16_t tag = layout.format.tag;
  const std::uint16_t encoding = layout.format.encoding;
  const char* kind = encoding == kWaveFormatGsm610 ? "GSM 06.10" : encoding == kWaveFormatIeeeFloat ? "float" : "PCM";
  std::cout << "format: " << tag << " (" << (tag == kWaveFormatExtensible ? "extensible " : "") << kind << ")\n"
            << "rate: " << source->rate() << "\n"
            << "channels: " << source->channels() << "\n"
            << "frames: " << source->length() << "\n"
            << "duration: " << Format("%.3f", static_cast<double>(source->length()) / source->rate()) << " s\n"
            << "peak: " << PeakDbfs(peak) << "\n"
            << "gain: " << gainPercent << " %\n";
  return kExitOk;
}

}  // namespace quillo::tool
