/*
 * Prints the format, rate, channels, length and duration of a WAV, MP3 or Ogg Opus file. It reads
 * the first four bytes to pick a container. MP3 and Ogg files are read whole into memory and
 * described by their own readers. Everything else goes to the WAV reader, which also measures the
 * peak and the levelling gain. For WAV, the peak pass runs before the gain measurement and seeks
 * back to frame 0, so both passes see the whole recording.
 */
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "audio/level_measures.h"
#include "audio/measure_gain.h"
#include "audio/mp3_info.h"
#include "audio/ogg_opus_info.h"
#include "audio/riff.h"
#include "platform/file.h"
#include "platform/text.h"
#include "tools/quillo_tool/audio_files.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

// The peak magnitude over the whole source, which is sought back to 0.
std::int32_t WholePeak(AudioSource& source) {
  // The buffer holds one block of interleaved samples across all channels.
  std::vector<Sample> block(static_cast<std::size_t>(kMaxBlockFrames) * source.channels());
  std::int32_t peak = 0;
  for (std::int32_t done = 0; done < source.length();) {
    // The last block is shorter when the length is not a multiple of kMaxBlockFrames.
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
  // Silence, or a peak that is not positive, has no finite level.
  if (peak <= 0) return "-inf dBFS";
  const double dbfs = 20.0 * std::log10(static_cast<double>(peak) / (32768.0 * 16.0));
  // The level is rounded to a tenth of a dB and capped at 0.0. Adding 0.0 turns a -0.0 into 0.0,
  // so it never prints as "-0.0".
  return Format("%.1f", std::min(std::round(dbfs * 10) / 10, 0.0) + 0.0) + " dBFS";
}

// Larger files are no attachments of ours; the readers need the whole file in memory.
constexpr std::int64_t kLargestCompressedFile = 256 << 20;

// Anything that is not Ogg or MP3 is treated as WAV.
enum class Container { kWave, kMp3, kOgg };

Container ContainerOf(const unsigned char* head, std::size_t size) {
  // Ogg pages begin with "OggS".
  if (size >= 4 && std::equal(head, head + 4, "OggS")) return Container::kOgg;
  // An ID3 tag at the start marks an MP3 file.
  if (size >= 3 && std::equal(head, head + 3, "ID3")) return Container::kMp3;
  // Otherwise an MPEG frame sync (0xFF followed by a byte whose top three bits are set) marks an
  // MP3 file.
  if (size >= 2 && head[0] == 0xff && (head[1] & 0xe0) == 0xe0) return Container::kMp3;
  return Container::kWave;  // and whatever else: the WAV reader says why it is not one
}

const char* Mp3VersionName(int version) {
  // Any version other than 1 or 2 is named MPEG-2.5.
  return version == 1 ? "MPEG-1" : version == 2 ? "MPEG-2" : "MPEG-2.5";
}

// Only MP3 and Ogg ever reach this function, so any container that is not MP3 is read as Ogg Opus.
int CompressedInfo(const std::string& path, Container container, const std::vector<unsigned char>& bytes) {
  std::string why;
  if (container == Container::kMp3) {
    const auto info = ReadMp3Info(bytes, &why);
    if (!info) return Fail(kExitFailed, Format("%s is not a usable MP3 file: %s", path.c_str(), why.c_str()));
    std::cout << "format: MP3 (" << Mp3VersionName(info->version) << " layer III)\n"
              << "rate: " << info->rate << "\n"
              << "channels: " << info->channels << "\n"
              << "bit rate: " << info->bitRateKbps << " kbit/s\n"
              << "frames: " << info->samples << "\n"
              << "duration: " << Format("%.3f", info->seconds()) << " s\n";
    return kExitOk;
  }
  const auto info = ReadOggOpusInfo(bytes, &why);
  if (!info) return Fail(kExitFailed, Format("%s is not a usable Ogg Opus file: %s", path.c_str(), why.c_str()));
  std::cout << "format: Opus (Ogg)\n"
            << "rate: " << info->inputRate << "\n"
            << "channels: " << info->channels << "\n"
            << "frames: " << info->samples() << " at 48000 Hz\n"
            << "duration: " << Format("%.3f", info->seconds()) << " s\n";
  return kExitOk;
}

}  // namespace

int InfoCommand(Args& args) {
  // Exactly one path and no options are accepted.
  if (!args.UnknownOption().empty() || args.size() != 1) return Usage("info IN.wav|IN.mp3|IN.opus");
  const std::string& path = args[0];
  {
    File file = OpenFile(path, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting);
    unsigned char head[4] = {};
    // A file that cannot be opened, or that yields no bytes, goes on to the WAV path, where
    // OpenInputWave prints the reason.
    const ssize_t got = file.valid() ? file.ReadFully(head, sizeof head) : -1;
    const Container container = got > 0 ? ContainerOf(head, static_cast<std::size_t>(got)) : Container::kWave;
    if (container != Container::kWave) {
      const std::int64_t size = file.Size();
      // The limit is 256 << 20 = 268,435,456 bytes; a negative size is refused the same way.
      if (size < 0 || size > kLargestCompressedFile) {
        return Fail(kExitFailed, Format("%s: unsupported format: larger than %lld bytes", path.c_str(),
                                        static_cast<long long>(kLargestCompressedFile)));
      }
      std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
      // The four header bytes have already been read, so the file is sought back to 0 before it is
      // read whole.
      if (!file.Seek(0) || file.ReadFully(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return Fail(kExitFailed, Format("cannot read %s", path.c_str()));
      }
      return CompressedInfo(path, container, bytes);
    }
  }
  SourceRef source;
  WaveLayout layout;
  // The WAV path opens the file afresh and fills `layout` for the format line.
  if (!OpenInputWave(path, source, &layout)) return kExitFailed;

  const std::int32_t peak = WholePeak(*source);
  std::int32_t gainPercent = 100;
  // This runs after WholePeak has sought back to 0, so the gain is measured over the whole
  // recording; gainPercent starts at 100.
  MeasureGain(nullptr, kLevelTargetPercent, source, gainPercent);

  const std::uint16_t tag = layout.format.tag;
  const std::uint16_t encoding = layout.format.encoding;
  // GSM and float encodings are named; any other encoding is shown as PCM.
  const char* kind = encoding == kWaveFormatGsm610 ? "GSM 06.10" : encoding == kWaveFormatIeeeFloat ? "float" : "PCM";
  // The numeric tag is printed, with "extensible" added when the real encoding sits inside an
  // extensible header.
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
