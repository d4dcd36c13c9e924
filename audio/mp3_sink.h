// Writes MP3 files through LAME: mono MPEG-2 layer III for speech, an ID3v2.3
// tag in front, and LAME's info frame filled in when the file is finished so
// that players know the duration and trim the encoder's delay and padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/encoded_tags.h"
#include "audio/stream.h"
#include "audio/wave_writer.h"

struct lame_global_struct;

namespace quillo {

// Average bit rate: 32 kbit/s keeps 16 kHz speech clear (sibilants included).
inline constexpr int kMp3BitRateKbps = 32;

// The MPEG-2 rate an MP3 of `rate` Hz input is written at: 16000, 22050 or
// 24000 Hz. Lower rates are raised to the double (MPEG-2.5 rates are left to
// players that not all recipients have); higher ones are not accepted by the
// sink (0).
std::int32_t Mp3StreamRate(std::int32_t rate);

class Mp3Sink final : public AudioSink {
 public:
  // Accepts mono at `rate`; an invalid file or an unusable rate gives an
  // unusable sink (status 1).
  Mp3Sink(File file, std::int32_t rate, const EncodedTags& tags);
  ~Mp3Sink() override;

  void write(Sample* frames, int count) override;
  void truncate(FrameCount) override {}  // frames once encoded stay

  // Flushes the encoder, writes the info frame and closes the file (also done
  // on destruction). True when the encoder and every write succeeded.
  bool Finish();

 private:
  void WriteEncoded(int bytes);

  lame_global_struct* lame_ = nullptr;
  WaveWriter file_;
  std::int64_t streamStart_ = 0;  // just after the ID3v2 tag: where the info frame goes
  std::vector<short> pcm_;
  std::vector<unsigned char> encoded_;
  bool encoderOk_ = true;
  bool finished_ = false;
};

// Creates the file (replacing any existing one) and stores a sink for it in
// `out`; the sink's status bit 0 is set when the file cannot be created.
void CreateMp3Sink(const std::string& path, std::int32_t rate, const EncodedTags& tags, SinkRef& out);

// The ID3v2.3 tag written in front of the stream: TIT2 and, when known, the
// recording's TYER, TDAT and TIME.
std::vector<unsigned char> Id3v2Tag(const EncodedTags& tags);

}  // namespace quillo
