#include "audio/mp3_sink.h"

#include <lame/lame.h>

#include <algorithm>

#include "platform/text.h"

namespace quillo {

namespace {

// The worst case LAME documents for one call: 1.25 x samples + 7200 bytes.
constexpr std::size_t kEncodedBufferSize = kMaxBlockFrames * 5 / 4 + 7200;

short ToClampedPcm16(Sample sample) {
  return ToPcm16(std::clamp<Sample>(sample, -0x80000, kPcmFullScale));
}

void PutBigEndian32(std::vector<unsigned char>& out, std::uint32_t value, bool syncSafe) {
  const int shift = syncSafe ? 7 : 8;
  const std::uint32_t mask = syncSafe ? 0x7f : 0xff;
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>((value >> (shift * i)) & mask));
}

// One ID3v2.3 text frame: ISO-8859-1 when the text is plain ASCII, else UTF-16 with its byte order mark.
void PutTextFrame(std::vector<unsigned char>& out, const char (&id)[5], const std::string& text) {
  std::vector<unsigned char> body;
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    body.push_back(0);
    body.insert(body.end(), text.begin(), text.end());
  } else {
    body = {1, 0xff, 0xfe};
    for (char16_t unit : Utf8ToUtf16(text)) {
      body.push_back(static_cast<unsigned char>(unit));
      body.push_back(static_cast<unsigned char>(unit >> 8));
    }
  }
  out.insert(out.end(), id, id + 4);
  PutBigEndian32(out, static_cast<std::uint32_t>(body.size()), false);
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::int32_t Mp3StreamRate(std::int32_t rate) {
  switch (rate) {
    case 8000: case 16000: return 16000;
    case 11025: case 22050: return 22050;
    case 12000: case 24000: return 24000;
    default: return 0;
  }
}

std::vector<unsigned char> Id3v2Tag(const EncodedTags& tags) {
  std::vector<unsigned char> frames;
  if (!tags.title.empty()) PutTextFrame(frames, "TIT2", tags.title);
  if (tags.date.size() == 10) {
    PutTextFrame(frames, "TYER", tags.date.substr(0, 4));
    PutTextFrame(frames, "TDAT", tags.date.substr(8, 2) + tags.date.substr(5, 2));  // DDMM
  }
  if (tags.time.size() == 8) PutTextFrame(frames, "TIME", tags.time.substr(0, 2) + tags.time.substr(3, 2));  // HHMM
  std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0, 0};
  PutBigEndian32(tag, static_cast<std::uint32_t>(frames.size()), true);
  tag.insert(tag.end(), frames.begin(), frames.end());
  return tag;
}

Mp3Sink::Mp3Sink(File file, std::int32_t rate, const EncodedTags& tags)
    : AudioSink(rate, 1), file_(std::move(file)) {
  const std::int32_t streamRate = Mp3StreamRate(rate);
  if (file_.valid() && streamRate != 0) lame_ = lame_init();
  if (lame_ != nullptr) {
    lame_set_num_channels(lame_, 1);
    lame_set_mode(lame_, MONO);
    lame_set_in_samplerate(lame_, rate);
    lame_set_out_samplerate(lame_, streamRate);
    // Average bit rate, not constant: at 16 kHz a 32 kbit/s frame is too small
    // for the info frame, and LAME leaves the info frame out rather than give
    // it a larger frame of its own; under ABR it does.
    lame_set_VBR(lame_, vbr_abr);
    lame_set_VBR_mean_bitrate_kbps(lame_, kMp3BitRateKbps);
    lame_set_quality(lame_, 3);
    lame_set_bWriteVbrTag(lame_, 1);
    lame_set_write_id3tag_automatic(lame_, 0);  // our own tag, written below
    if (lame_init_params(lame_) < 0) {
      lame_close(lame_);
      lame_ = nullptr;
    }
  }
  if (lame_ == nullptr) {
    set_status(kStreamPlaceholder);
    finished_ = true;
    file_.Close();
    return;
  }
  const std::vector<unsigned char> tag = Id3v2Tag(tags);
  file_.Write(tag.data(), tag.size());
  streamStart_ = static_cast<std::int64_t>(tag.size());
  pcm_.resize(kMaxBlockFrames);
  encoded_.resize(kEncodedBufferSize);
}

Mp3Sink::~Mp3Sink() { Finish(); }

void Mp3Sink::WriteEncoded(int bytes) {
  if (bytes < 0) encoderOk_ = false;
  if (bytes > 0) file_.Write(encoded_.data(), static_cast<std::size_t>(bytes));
}

void Mp3Sink::write(Sample* frames, int count) {
  if (finished_ || count <= 0) return;
  add_frames_written(count);
  std::transform(frames, frames + count, pcm_.begin(), ToClampedPcm16);
  WriteEncoded(lame_encode_buffer(lame_, pcm_.data(), nullptr, count, encoded_.data(),
                                  static_cast<int>(encoded_.size())));
}

bool Mp3Sink::Finish() {
  if (finished_) return file_.ok() && encoderOk_;
  finished_ = true;
  WriteEncoded(lame_encode_flush(lame_, encoded_.data(), static_cast<int>(encoded_.size())));
  // The info frame was reserved as the stream's first frame; now its counts are known.
  const std::size_t infoSize = lame_get_lametag_frame(lame_, encoded_.data(), encoded_.size());
  if (infoSize > 0 && infoSize <= encoded_.size()) {
    file_.WriteAt(streamStart_, encoded_.data(), infoSize);
  } else {
    encoderOk_ = false;
  }
  lame_close(lame_);
  lame_ = nullptr;
  return file_.Close() && encoderOk_;
}

void CreateMp3Sink(const std::string& path, std::int32_t rate, const EncodedTags& tags, SinkRef& out) {
  out = MakeStream<Mp3Sink>(
      OpenFile(path, FileAccess::kReadWrite, FileShare::kRead, FileDisposition::kCreateAlways), rate, tags);
}

}  // namespace quillo
