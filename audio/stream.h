// Reference-counted audio streams: sources that deliver frames on request,
// sinks that accept them, and the handle that keeps either alive.
//
// A chain is pulled from its head: filter sources wrap an upstream source and
// transform what it delivers. An unusable stream never fails loudly: it
// carries a status and delivers silence (sources) or swallows writes (sinks).
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "audio/sample.h"

namespace quillo {

// Why a stream is unusable; 0 means usable.
enum StreamStatus : std::uint8_t {
  kStreamOk = 0,
  kStreamPlaceholder = 1,      // default-constructed handle, nothing opened
  kStreamUpstreamBad = 2,      // an upstream stream was unusable when this filter was built
  kStreamBadInput = 3,         // bad parameters, or an unreadable or short file
  kStreamCannotOpen = 4,       // the file cannot be opened
  kStreamUnsupported = 5,      // the file's format is not supported
};

template <class T>
class StreamRef;

// Frames a sink has taken: 64 bits, as a day of 44.1 kHz audio is already past 2^31.
using FrameCount = std::int64_t;

class AudioSource {
 public:
  // A rate below 1 becomes 44100 and a channel count of 0 becomes 1, both with status 3.
  AudioSource(std::int32_t rate, int channels, std::int32_t peakBound);
  virtual ~AudioSource() = default;
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  // Fills all `count` frames (count <= kMaxBlockFrames), with silence where no audio exists.
  virtual void read(Sample* frames, int count) = 0;
  // Index of the next frame `read` delivers.
  virtual std::int32_t position() const = 0;
  virtual std::int32_t length() const = 0;
  // Any frame is legal; frames before 0 or at or after `length` are silence.
  virtual void seek(std::int32_t frame) = 0;

  std::int32_t rate() const { return rate_; }
  // The largest sample magnitude this stream can deliver.
  std::int32_t peak_bound() const { return peakBound_; }
  int channels() const { return channels_; }
  std::uint8_t status() const { return status_; }
  int use_count() const { return useCount_; }

 protected:
  void set_status(std::uint8_t status) { status_ = status; }
  void set_peak_bound(std::int32_t bound) { peakBound_ = bound; }

 private:
  template <class T>
  friend class StreamRef;
  // Out of line, so that the compiler does not follow the atomic count into every handle.
  void AddReference();
  bool DropReference();  // true when this was the last reference

  std::int32_t rate_;       // frames per second
  std::int32_t peakBound_;  // internal scale
  std::uint8_t channels_;   // 1..255
  std::uint8_t status_;     // StreamStatus
  // Handles holding this object. Atomic: the recorder hands its sink to the capture
  // thread, which wraps it in adapters while the owner still holds a handle.
  std::atomic<std::uint16_t> useCount_{0};
};

class AudioSink {
 public:
  // A channel count of 0 becomes 1 with status 1.
  AudioSink(std::int32_t rate, int channels);
  virtual ~AudioSink() = default;  // file sinks finish their file here
  AudioSink(const AudioSink&) = delete;
  AudioSink& operator=(const AudioSink&) = delete;

  // count <= kMaxBlockFrames; the sink may use `frames` as scratch.
  virtual void write(Sample* frames, int count) = 0;
  // Discards everything from `frame` on when frame <= frames written.
  virtual void truncate(FrameCount frame) = 0;

  FrameCount frames_written() const { return framesWritten_; }
  // True once the sink takes no more audio (a file at its size limit); adapters pass it on.
  bool full() const { return full_; }
  std::int32_t rate() const { return rate_; }
  int channels() const { return channels_; }
  std::uint8_t status() const { return status_; }
  // Only bit 0 of a sink's status counts.
  bool usable() const { return (status_ & 1) == 0; }
  int use_count() const { return useCount_; }

 protected:
  void set_status(std::uint8_t status) { status_ = status; }
  void set_frames_written(FrameCount frames) { framesWritten_ = frames; }
  void add_frames_written(int frames) { framesWritten_ += frames; }
  void set_full(bool full) { full_ = full; }

 private:
  template <class T>
  friend class StreamRef;
  void AddReference();
  bool DropReference();  // true when this was the last reference

  FrameCount framesWritten_ = 0;
  std::int32_t rate_;           // frames per second accepted
  std::uint8_t channels_;       // channels accepted
  std::uint8_t status_ = kStreamOk;  // bit 0 set = unusable
  bool full_ = false;
  // Handles holding this object. Atomic: the recorder hands its sink to the capture
  // thread, which wraps it in adapters while the owner still holds a handle.
  std::atomic<std::uint16_t> useCount_{0};
};

// A new placeholder for a default-constructed handle.
template <class T>
T* NewPlaceholderStream();
template <>
AudioSource* NewPlaceholderStream<AudioSource>();
template <>
AudioSink* NewPlaceholderStream<AudioSink>();

// A handle holding one reference to a source or a sink. The object is
// destroyed when its last handle goes. A chain is used by one thread at a time;
// only the count may be touched from two.
template <class T>
class StreamRef {
 public:
  // Holds a new placeholder (a silent source or a null sink with status 1).
  StreamRef() : StreamRef(NewPlaceholderStream<T>()) {}
  // Takes a reference to `object`, typically one just made with new.
  explicit StreamRef(T* object) : object_(object) { object_->AddReference(); }
  StreamRef(const StreamRef& other) : StreamRef(other.object_) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  StreamRef(const StreamRef<U>& other) : StreamRef(other.get()) {}
  StreamRef& operator=(const StreamRef& other) {
    Reset(other.object_);
    return *this;
  }
  ~StreamRef() { Release(object_); }

  // Holds `object` instead (adding its reference before dropping the old one).
  void Reset(T* object) {
    object->AddReference();
    T* old = object_;
    object_ = object;
    Release(old);
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }

 private:
  static void Release(T* object) {
    if (object->DropReference()) delete object;
  }

  T* object_;
};

using SourceRef = StreamRef<AudioSource>;
using SinkRef = StreamRef<AudioSink>;

// A new object of type S held by a handle of its base kind.
template <class S, class... Args>
auto MakeStream(Args&&... args) {
  using Base = std::conditional_t<std::is_base_of_v<AudioSource, S>, AudioSource, AudioSink>;
  return StreamRef<Base>(new S(std::forward<Args>(args)...));
}

// Delivers silence; also what a failed file open gives, carrying the reason.
class SilentSource final : public AudioSource {
 public:
  inline static constexpr std::int32_t kDefaultRate = 11025;
  inline static constexpr std::int32_t kPeakBound = 0x200000;

  explicit SilentSource(std::uint8_t status, std::int32_t rate = kDefaultRate, int channels = 1);
  void read(Sample* frames, int count) override;
  std::int32_t position() const override { return 0; }
  std::int32_t length() const override { return 0; }
  void seek(std::int32_t) override {}
};

// Swallows everything written to it.
class NullSink final : public AudioSink {
 public:
  inline static constexpr std::int32_t kDefaultRate = 44100;

  explicit NullSink(std::int32_t rate = kDefaultRate, int channels = 1);
  void write(Sample*, int) override {}
  void truncate(FrameCount) override {}
};

// Base of every source stage: takes the upstream's rate, channels and peak
// bound, and forwards position, length and seek to it unless overridden.
class FilterSource : public AudioSource {
 public:
  explicit FilterSource(SourceRef upstream) : FilterSource(upstream, upstream->rate(), upstream->channels()) {}

  std::int32_t position() const override { return upstream_->position(); }
  std::int32_t length() const override { return upstream_->length(); }
  void seek(std::int32_t frame) override { upstream_->seek(frame); }

 protected:
  // For stages that change the rate or the channel count.
  FilterSource(SourceRef upstream, std::int32_t rate, int channels);

  AudioSource& upstream() const { return *upstream_; }

 private:
  SourceRef upstream_;
};

// Builds one kind of stage: stores in `out` either `in` itself (no stage
// needed) or a new stage wrapping `in`. `out` and `in` may be the same handle.
class StageFactory {
 public:
  virtual ~StageFactory() = default;
  virtual void apply(SourceRef& out, const SourceRef& in) const = 0;
};

}  // namespace quillo
