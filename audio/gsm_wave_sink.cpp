/*
 * Encodes 8000 Hz mono samples into 65-byte GSM blocks of 320 samples and writes them to a WAV
 * file. The constructor writes a header with placeholder sizes. write gathers samples in pending_
 * until a whole block exists, encodes blocks into the encoded_ batch and flushes the batch before
 * returning. Finish pads the last partial block with silence, adds the RIFF pad byte, rewrites the
 * header with the real sizes and closes the file. The destructor calls Finish, and finished_ makes
 * any later call return at once.
 */
#include "audio/gsm_wave_sink.h"

#include <algorithm>

#include "audio/riff.h"

namespace quillo {

GsmWaveSink::GsmWaveSink(File file) : AudioSink(kGsmRate, 1), file_(std::move(file)) {
  if (!file_.valid()) {
    set_status(kStreamPlaceholder);
    finished_ = true;
    return;
  }
  // Placeholder sizes are written first so that an unfinished file still starts with a usable
  // header. GsmWaveSource treats kUnfinishedSize as blocks running to the end of the file. Finish
  // overwrites both sizes.
  WriteHeader(kUnfinishedSize, kUnfinishedSize);
}

GsmWaveSink::~GsmWaveSink() { Finish(); }

void GsmWaveSink::WriteHeader(std::uint32_t riffSize, std::uint32_t dataSize) {
  unsigned char h[kGsmWaveHeaderSize];
  PutId(h, "RIFF");
  PutLe32(h + 4, riffSize);
  PutId(h + 8, "WAVE");
  PutId(h + 12, "fmt ");
  // The fmt body is 20 bytes: the 16 standard bytes, a 2-byte extra size, then the 2-byte
  // samples-per-block field written at offset 38.
  PutLe32(h + 16, 20);
  PutLe16(h + 20, kWaveFormatGsm610);
  PutLe16(h + 22, 1);
  PutLe32(h + 24, kGsmRate);
  // Average byte rate: 8000 x 65 / 320 = 1625 bytes per second.
  PutLe32(h + 28, kGsmRate * kGsmBlockBytes / kGsmBlockSamples);
  PutLe16(h + 32, kGsmBlockBytes);
  PutLe16(h + 34, 0);
  PutLe16(h + 36, 2);
  PutLe16(h + 38, kGsmBlockSamples);
  PutId(h + 40, "data");
  PutLe32(h + 44, dataSize);
  file_.WriteAt(0, h, sizeof h);
}

void GsmWaveSink::EncodeAndWrite(const Sample* samples) {
  EncodeBlock(encoder_, samples, encoded_ + encodedCount_ * kGsmBlockBytes);
  dataBytes_ += kGsmBlockBytes;
  // A full batch goes to the file at once, so encoded_ never overflows when one write yields more
  // than kBatchBlocks blocks.
  if (++encodedCount_ == kBatchBlocks) WriteEncoded();
}

void GsmWaveSink::WriteEncoded() {
  if (encodedCount_ > 0) file_.Write(encoded_, static_cast<std::size_t>(encodedCount_) * kGsmBlockBytes);
  encodedCount_ = 0;
}

void GsmWaveSink::write(Sample* frames, int count) {
  if (finished_) return;
  add_frames_written(count);
  // A partial block left by the previous call is completed first. For example, with 300 pending
  // and 50 arriving, 20 complete the block, which is encoded, and the other 30 become the new
  // pending samples.
  if (pendingCount_ > 0) {
    const int take = std::min(count, kGsmBlockSamples - pendingCount_);
    std::copy_n(frames, take, pending_ + pendingCount_);
    pendingCount_ += take;
    frames += take;
    count -= take;
    if (pendingCount_ < kGsmBlockSamples) return;
    EncodeAndWrite(pending_);
    pendingCount_ = 0;
  }
  for (; count >= kGsmBlockSamples; count -= kGsmBlockSamples, frames += kGsmBlockSamples) EncodeAndWrite(frames);
  std::copy_n(frames, count, pending_);
  pendingCount_ = count;
  // Every whole block is in the file when the call returns.
  WriteEncoded();
}

bool GsmWaveSink::Finish() {
  // A repeated call only reports the file's state; it neither encodes nor rewrites anything.
  if (finished_) return file_.ok();
  finished_ = true;
  if (pendingCount_ > 0) {
    std::fill(pending_ + pendingCount_, pending_ + kGsmBlockSamples, 0);
    EncodeAndWrite(pending_);
    pendingCount_ = 0;
  }
  WriteEncoded();
  // RIFF chunks are word-aligned: an odd number of blocks gets a pad byte after the data.
  const std::uint32_t pad = dataBytes_ & 1;
  if (pad) {
    const unsigned char zero = 0;
    file_.Write(&zero, 1);
  }
  // The RIFF size counts everything after its own 8 bytes: data, pad and the other 40 header
  // bytes. For 3 blocks that is 195 + 1 + 40 = 236.
  WriteHeader(dataBytes_ + pad + (kGsmWaveHeaderSize - 8), dataBytes_);
  return file_.Close();
}

void CreateGsmWaveSink(const std::string& path, SinkRef& out) {
  out = MakeStream<GsmWaveSink>(
      OpenFile(path, FileAccess::kReadWrite, FileShare::kRead, FileDisposition::kCreateAlways));
}

}  // namespace quillo
