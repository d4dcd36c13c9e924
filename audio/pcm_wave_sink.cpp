/*
 * Streams 16-bit little-endian PCM into a WAV file with a 46-byte header, whose 18-byte fmt chunk
 * ends in a zero extension size. The constructor writes the header with the unfinished size mark
 * and cuts off anything left in a reused file. write appends frames up to maxFrames_, truncate
 * cuts back, and Finish rewrites the header with the real sizes and then closes the file.
 */
#include "audio/pcm_wave_sink.h"

#include <algorithm>

#include "audio/riff.h"
#include "platform/activity_log.h"

namespace quillo {

PcmWaveSink::PcmWaveSink(File file, std::int32_t rate, int channels)
    : AudioSink(rate, channels),
      blockAlign_(this->channels() * bytesPerSample_),
      file_(std::move(file)),
      bytes_(new unsigned char[static_cast<std::size_t>(kMaxBlockFrames) * blockAlign_]),
      maxFrames_(static_cast<FrameCount>(kMaxPcmWaveDataBytes / static_cast<std::uint64_t>(blockAlign_))) {
  if (!file_.valid()) {
    set_status(kStreamPlaceholder);
    finished_ = true;
    return;
  }
  WriteHeader(kUnfinishedSize, kUnfinishedSize);
  // CreatePcmWaveSink opens an existing file without emptying it, so old data past the header is
  // cut away here.
  file_.CutAt(kPcmWaveHeaderSize);
}

PcmWaveSink::~PcmWaveSink() { Finish(); }

void PcmWaveSink::WriteHeader(std::uint32_t riffSize, std::uint32_t dataSize) {
  unsigned char h[kPcmWaveHeaderSize];
  PutId(h, "RIFF");
  PutLe32(h + 4, riffSize);
  PutId(h + 8, "WAVE");
  PutId(h + 12, "fmt ");
  PutLe32(h + 16, 18);
  PutLe16(h + 20, kWaveFormatPcm);
  PutLe16(h + 22, static_cast<std::uint32_t>(channels()));
  PutLe32(h + 24, static_cast<std::uint32_t>(rate()));
  PutLe32(h + 28, static_cast<std::uint32_t>(blockAlign_ * rate()));
  PutLe16(h + 32, static_cast<std::uint32_t>(blockAlign_));
  PutLe16(h + 34, static_cast<std::uint32_t>(bytesPerSample_ * 8));
  PutLe16(h + 36, 0);
  PutId(h + 38, "data");
  PutLe32(h + 42, dataSize);
  file_.WriteAt(0, h, sizeof h);
}

void PcmWaveSink::set_data_limit(std::uint64_t bytes) {
  // A test limit can only lower the format's limit; for example, 1000 bytes of mono 16-bit gives
  // 500 frames.
  maxFrames_ = static_cast<FrameCount>(std::min(bytes, kMaxPcmWaveDataBytes) / static_cast<std::uint64_t>(blockAlign_));
}

void PcmWaveSink::write(Sample* frames, int count) {
  if (finished_ || full()) return;
  // The frame that reaches the limit exactly also marks the sink full; for example, with 500
  // frames allowed, 490 written and 20 offered, only 10 are kept.
  if (frames_written() + count >= maxFrames_) {
    count = static_cast<int>(maxFrames_ - frames_written());
    set_full(true);
    AppLog().LogFormat(false, "The recording reached the WAV size limit (%llu MB) and was stopped there.",
                       static_cast<unsigned long long>(maxFrames_ * blockAlign_ >> 20));
  }
  add_frames_written(count);
  const int samples = count * channels();
  unsigned char* to = bytes_.get();
  for (int i = 0; i < samples; ++i, to += 2) PutLe16(to, static_cast<std::uint16_t>(ToPcm16(frames[i])));
  file_.Write(bytes_.get(), static_cast<std::size_t>(count) * blockAlign_);
}

void PcmWaveSink::truncate(FrameCount frame) {
  // truncate only cuts back, and a frame beyond what was written is ignored. It clears full so
  // that writing can go on.
  if (finished_ || frame > frames_written()) return;
  set_frames_written(std::max<FrameCount>(frame, 0));
  set_full(false);
  file_.CutAt(kPcmWaveHeaderSize + std::int64_t{blockAlign_} * frames_written());
}

bool PcmWaveSink::Finish() {
  if (finished_) return file_.ok();
  finished_ = true;
  // maxFrames_ keeps this value within kMaxPcmWaveDataBytes, so the 32-bit size cannot wrap. The
  // RIFF size adds the 38 header bytes that follow its first 8.
  const auto dataBytes = static_cast<std::uint32_t>(blockAlign_ * frames_written());
  WriteHeader(dataBytes + (kPcmWaveHeaderSize - 8), dataBytes);
  return file_.Close();
}

void CreatePcmWaveSink(const std::string& path, SinkRef& out, std::int32_t rate, int channels) {
  out = MakeStream<PcmWaveSink>(
      OpenFile(path, FileAccess::kReadWrite, FileShare::kReadWrite, FileDisposition::kOpenAlways), rate, channels);
}

}  // namespace quillo
