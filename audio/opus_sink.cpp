#include "audio/opus_sink.h"

#include <opus/opusenc.h>

#include <algorithm>

#include "audio/ogg_opus_info.h"
#include "audio/riff.h"

namespace quillo {

namespace {

// The comment list libopusenc copies into the stream; freed when the sink is made.
class Comments {
 public:
  explicit Comments(const EncodedTags& tags) : comments_(ope_comments_create()) {
    if (comments_ == nullptr) return;
    if (!tags.title.empty()) ope_comments_add(comments_, "TITLE", tags.title.c_str());
    if (!tags.date.empty()) {
      const std::string date = tags.time.empty() ? tags.date : tags.date + "T" + tags.time;
      ope_comments_add(comments_, "DATE", date.c_str());
    }
  }
  ~Comments() {
    if (comments_ != nullptr) ope_comments_destroy(comments_);
  }
  Comments(const Comments&) = delete;
  Comments& operator=(const Comments&) = delete;
  OggOpusComments* get() const { return comments_; }

 private:
  OggOpusComments* comments_;
};

}  // namespace

OpusSink::OpusSink(File file, std::int32_t rate, const EncodedTags& tags)
    : AudioSink(rate, 1), file_(std::move(file)) {
  const Comments comments(tags);
  if (file_.valid() && comments.get() != nullptr && rate > 0) {
    OpusEncCallbacks callbacks = {&OpusSink::WritePage, &OpusSink::ClosePages};
    int error = OPE_OK;
    // Mapping family 0: one mono stream, what every player takes.
    encoder_ = ope_encoder_create_callbacks(&callbacks, this, comments.get(), rate, 1, 0, &error);
    if (encoder_ != nullptr &&
        (ope_encoder_ctl(encoder_, OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP)) != OPE_OK ||
         ope_encoder_ctl(encoder_, OPUS_SET_BITRATE(kOpusBitRate)) != OPE_OK ||
         // A file is not a network stream: the bit rate may follow the speech freely.
         ope_encoder_ctl(encoder_, OPUS_SET_VBR_CONSTRAINT(0)) != OPE_OK ||
         ope_encoder_ctl(encoder_, OPUS_SET_COMPLEXITY(10)) != OPE_OK ||
         // The input is 16-bit: lets the encoder treat what lies below that as silence.
         ope_encoder_ctl(encoder_, OPUS_SET_LSB_DEPTH(16)) != OPE_OK ||
         ope_encoder_ctl(encoder_, OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_20_MS)) != OPE_OK)) {
      ope_encoder_destroy(encoder_);
      encoder_ = nullptr;
    }
  }
  if (encoder_ == nullptr) {
    set_status(kStreamPlaceholder);
    finished_ = true;
    file_.Close();
  }
}

OpusSink::~OpusSink() { Finish(); }

int OpusSink::WritePage(void* sink, const unsigned char* bytes, std::int32_t size) {
  auto* self = static_cast<OpusSink*>(sink);
  // The first page is the OpusHead alone: 27 bytes of page header, one lacing value, then the packet.
  constexpr int kPreSkipAt = 27 + 1 + 10;
  if (self->bytesWritten_ == 0 && size >= kPreSkipAt + 2) self->preSkip_ = GetLe16(bytes + kPreSkipAt);
  self->lastPage_.assign(bytes, bytes + size);
  self->lastPageOffset_ = self->bytesWritten_;
  self->file_.Write(bytes, static_cast<std::size_t>(size));
  self->bytesWritten_ += size;
  return self->file_.ok() ? 0 : 1;
}

// An empty recording's stream ends at its pre-skip: no samples.
void OpusSink::MendEmptyStreamEnd() {
  constexpr std::size_t kPageHeaderSize = 27;
  if (lastPage_.size() < kPageHeaderSize || (lastPage_[5] & 4) == 0) return;  // not the last page
  PutLe32(lastPage_.data() + 6, static_cast<std::uint32_t>(preSkip_));
  PutLe32(lastPage_.data() + 10, 0);
  PutLe32(lastPage_.data() + 22, 0);
  PutLe32(lastPage_.data() + 22, OggChecksum(lastPage_));
  file_.WriteAt(lastPageOffset_, lastPage_.data(), lastPage_.size());
}

int OpusSink::ClosePages(void*) { return 0; }  // the file closes in Finish

void OpusSink::write(Sample* frames, int count) {
  if (finished_ || count <= 0) return;
  add_frames_written(count);
  std::transform(frames, frames + count, pcm_, [](Sample sample) {
    return ToPcm16(std::clamp<Sample>(sample, -0x80000, kPcmFullScale));
  });
  if (ope_encoder_write(encoder_, pcm_, count) != OPE_OK) encoderOk_ = false;
}

bool OpusSink::Finish() {
  if (finished_) return file_.ok() && encoderOk_;
  finished_ = true;
  // libopusenc cannot drain a stream without audio (it reads its end granule
  // uninitialised, and may fail an assertion): one silent sample is encoded,
  // and the last page's granule is then set back to the pre-skip, which makes
  // the stream empty.
  const bool empty = frames_written() == 0;
  if (empty) {
    const short silence = 0;
    if (ope_encoder_write(encoder_, &silence, 1) != OPE_OK) encoderOk_ = false;
  }
  if (ope_encoder_drain(encoder_) != OPE_OK) encoderOk_ = false;
  if (empty) MendEmptyStreamEnd();
  ope_encoder_destroy(encoder_);
  encoder_ = nullptr;
  return file_.Close() && encoderOk_;
}

void CreateOpusSink(const std::string& path, std::int32_t rate, const EncodedTags& tags, SinkRef& out) {
  out = MakeStream<OpusSink>(
      OpenFile(path, FileAccess::kReadWrite, FileShare::kRead, FileDisposition::kCreateAlways), rate, tags);
}

}  // namespace quillo
