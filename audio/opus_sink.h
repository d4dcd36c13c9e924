// Writes Ogg Opus files through libopusenc: mono, the voice application, 20 ms
// frames, with TITLE and DATE comments. libopusenc sets the pre-skip and the
// final granule position, so players trim the codec's delay and the padding of
// the last frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/encoded_tags.h"
#include "audio/stream.h"
#include "audio/wave_writer.h"

struct OggOpusEnc;

namespace quillo {

// Variable bit rate around 24 kbit/s: wideband speech at full quality.
inline constexpr int kOpusBitRate = 24000;

class OpusSink final : public AudioSink {
 public:
  // Accepts mono at `rate`; an invalid file or a rate the encoder refuses
  // gives an unusable sink (status 1).
  OpusSink(File file, std::int32_t rate, const EncodedTags& tags);
  ~OpusSink() override;

  void write(Sample* frames, int count) override;
  void truncate(FrameCount) override {}  // frames once encoded stay

  // Drains the encoder (the last page carries the end granule) and closes the
  // file (also done on destruction). True when the encoder and every write
  // succeeded.
  bool Finish();

 private:
  static int WritePage(void* sink, const unsigned char* bytes, std::int32_t size);
  static int ClosePages(void* sink);
  void MendEmptyStreamEnd();

  OggOpusEnc* encoder_ = nullptr;
  WaveWriter file_;
  short pcm_[kMaxBlockFrames];
  std::int64_t bytesWritten_ = 0;
  int preSkip_ = 0;                        // from the OpusHead page
  std::int64_t lastPageOffset_ = 0;
  std::vector<unsigned char> lastPage_;    // the latest page, as written
  bool encoderOk_ = true;
  bool finished_ = false;
};

void CreateOpusSink(const std::string& path, std::int32_t rate, const EncodedTags& tags, SinkRef& out);

}  // namespace quillo
