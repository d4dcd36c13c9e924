#include "capture/recorder.h"

#include <algorithm>
#include <vector>

#include "capture/record_volume.h"
#include "capture/wave_in_device.h"

namespace quillo {

namespace {

constexpr std::int64_t kClipHigh = 0x7fff0;
constexpr std::int64_t kClipLow = -0x80000;
constexpr int kDcShift = 12;

}  // namespace

std::int32_t FramesToMs(FrameCount frames, std::int32_t rate) {
  if (rate <= 0) return 0;
  const FrameCount ms = (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
  return static_cast<std::int32_t>(std::clamp<FrameCount>(ms, INT32_MIN, INT32_MAX));
}

FrameCount MsToFrames(std::int32_t ms, std::int32_t rate) {
  return FrameCount{ms / 1000} * rate + (FrameCount{ms % 1000} * rate) / 1000;
}

// What one recording's capture thread works with.
struct Recorder::Buffers {
  std::vector<Sample> work;
  std::vector<Sample> saved;
  std::vector<Sample> scratch;      // sinks may use what they are given as scratch
  std::vector<std::int64_t> dc;     // per device channel, carried from buffer to buffer
  std::int64_t dcFactor = 1;        // rate / 192000 + 1
  bool savedValid = false;
};

Recorder::Recorder(WaveInDevices& devices, std::unique_ptr<RecorderNotifier> notifier)
    : devices_(devices), notifier_(std::move(notifier)) {
  notifier_->set_target([this] { Dispatch(); });
}

Recorder::~Recorder() {
  if (state_.load() != kIdle || holdsSink_) StopRecording();
  Stop(-1);
}

void Recorder::set_listener(RecorderListener* listener, std::uint32_t cookie) {
  listener_ = listener ? listener : &nullListener_;
  cookie_ = cookie;
}

void Recorder::SetRecordVolume(int volume) { gain_.store(ApplyRecordVolume(devices_, device_, channel_, volume)); }

bool Recorder::StartRecording(SinkRef sink, std::int32_t maxMs, int threshold, std::int32_t silenceMs) {
  if (state_.load() != kIdle || holdsSink_) StopRecording();
  if (!sink->usable()) return false;
  sink_ = sink;
  holdsSink_ = true;
  openFailed_.store(false);
  openFailedLate_ = false;
  levelChannels_.store(std::min(sink_->channels(), kMaxLevelChannels));
  maxMs_ = maxMs;
  resumeThreshold_ = threshold;
  silenceThreshold_ = std::max(threshold - 4, -127);
  silenceMs_ = silenceMs;
  lastSoundMs_.store(FramesToMs(sink_->frames_written(), sink_->rate()));
  state_.store(kRecording);
  ready_.Reset();
  go_.Set();
  Start(kThreadPriorityNormal);
  ready_.Wait(kReadyTimeoutMs);
  if (state_.load() != kIdle) {
    listener_->OnRecordingStarted(cookie_);
    const std::int32_t recorded = lastSoundMs_.load();
    listener_->OnRecordedTime(cookie_, &recorded);
    return true;
  }
  // The device could not be opened: let the thread end before the sink is let go.
  Stop(-1);
  ReleaseSink();
  return false;
}

void Recorder::ReleaseSink() {
  sink_ = SinkRef();  // the last reference finishes the file
  holdsSink_ = false;
  openFailed_.store(false);
}

void Recorder::StopRecording() {
  if (state_.load() == kIdle) {
    // A device that failed to open after StartRecording stopped waiting: the file is
    // still held, and must be finished like any other.
    if (!holdsSink_) return;
    Stop(-1);
    openFailedLate_ = true;
    ReleaseSink();
    lastSoundMs_.store(0);
    listener_->OnRecordingStopped(cookie_);
    return;
  }
  Stop(-1);
  const std::int32_t keep = lastSoundMs_.load() + kStopKeepMs;
  if (FramesToMs(sink_->frames_written(), sink_->rate()) > keep) sink_->truncate(MsToFrames(keep, sink_->rate()));
  ReleaseSink();
  lastSoundMs_.store(0);
  state_.store(kIdle);
  listener_->OnRecordingStopped(cookie_);
}

void Recorder::Dispatch() {
  if (openFailed_.load() || maxReached_.load()) {
    StopRecording();
    return;
  }
  if (newData_.exchange(false)) {
    const std::int32_t recorded = lastSoundMs_.load();
    listener_->OnRecordedTime(cookie_, &recorded);
    const LevelRecord levels = LevelSnapshot();
    listener_->OnLevels(cookie_, &levels);
  }
  if (stateChanged_.exchange(false)) {
    if (state_.load() == kPaused) {
      listener_->OnRecordingPaused(cookie_);
    } else {
      listener_->OnRecordingStarted(cookie_);
    }
  }
}

LevelRecord Recorder::LevelSnapshot() const {
  LevelRecord record;
  record.channels = static_cast<std::uint8_t>(levelChannels_.load());
  for (int c = 0; c < record.channels; ++c) {
    record.levels[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(levels_[static_cast<std::size_t>(c)].load());
  }
  return record;
}

void Recorder::MeasureLevels(const Sample* samples, int frames, int channels) {
  const int count = levelChannels_.load();
  for (int c = 0; c < count; ++c) {
    // A sink with more channels than the device delivers repeats the device's last channel.
    const int source = std::min(c, channels - 1);
    levels_[static_cast<std::size_t>(c)].store(PeakDb(source, samples, frames, channels));
  }
}

int Recorder::Loudness() const { return LouderOf(LevelSnapshot()); }

void Recorder::CleanSamples(Buffers& buffers, Sample* samples, int frames, int channels) {
  // DC removal: a one-pole high-pass per channel, its state carried across buffers.
  // Rail samples come out of it a little beyond full scale, so every sample is clipped
  // afterwards, boosted or not: a 16-bit file would otherwise store them at the opposite rail.
  for (int c = 0; c < channels; ++c) {
    std::int64_t accumulator = buffers.dc[static_cast<std::size_t>(c)];
    for (int i = 0; i < frames; ++i) {
      Sample& x = samples[i * channels + c];
      const std::int64_t y = x - (accumulator >> kDcShift);
      x = static_cast<Sample>(std::clamp(y, kClipLow, kClipHigh));
      accumulator += y * buffers.dcFactor;
    }
    buffers.dc[static_cast<std::size_t>(c)] = accumulator;
  }
  const std::int32_t gain = gain_.load();
  if (gain > kUnityDigitalGain) {
    for (int i = 0; i < frames * channels; ++i) {
      const std::int64_t boosted = (static_cast<std::int64_t>(samples[i]) * gain) >> 9;
      samples[i] = static_cast<Sample>(std::clamp(boosted, kClipLow, kClipHigh));
    }
  }
}

void Recorder::WriteFrames(Buffers& buffers, const Sample* frames, int count, int channels) {
  std::copy(frames, frames + static_cast<std::ptrdiff_t>(count) * channels, buffers.scratch.begin());
  sink_->write(buffers.scratch.data(), count);
}

void Recorder::Process(Buffers& buffers, int frames, int channels) {
  Sample* work = buffers.work.data();
  CleanSamples(buffers, work, frames, channels);
  MeasureLevels(work, frames, channels);
  const int loudness = Loudness();
  const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);

  if (state_.load() != kPaused) {
    WriteFrames(buffers, work, frames, channels);
    const std::int32_t now = FramesToMs(sink_->frames_written(), sink_->rate());
    if (loudness < silenceThreshold_ && now - lastSoundMs_.load() > silenceMs_) {
      sink_->truncate(MsToFrames(lastSoundMs_.load() + kSilenceKeepMs, sink_->rate()));
      state_.store(kPaused);
      std::copy_n(work, samples, buffers.saved.begin());
      buffers.savedValid = true;
      stateChanged_.store(true);
    }
    if (loudness >= silenceThreshold_) lastSoundMs_.store(now);
    if (maxMs_ > 0 && now > maxMs_) maxReached_.store(true);
    if (sink_->full()) maxReached_.store(true);  // the file is at its size limit
  } else if (loudness < resumeThreshold_) {
    std::copy_n(work, samples, buffers.saved.begin());
    buffers.savedValid = true;
  } else {
    // Sound again: the second half of the last quiet buffer goes first, as pre-roll,
    // when the first half of this one is already loud.
    const int half = frames >> 1;
    MeasureLevels(work, half, channels);
    if (Loudness() >= resumeThreshold_ && buffers.savedValid) {
      WriteFrames(buffers, buffers.saved.data() + static_cast<std::ptrdiff_t>(half) * channels, frames - half, channels);
    }
    WriteFrames(buffers, work, frames, channels);
    state_.store(kRecording);
    stateChanged_.store(true);
  }
}

void Recorder::Run() {
  WaveInDevice device;
  if (!device.Open(devices_, device_, sink_)) {
    state_.store(kIdle);
    openFailed_.store(true);
    ready_.Set();
    notifier_->Post();  // in case StartRecording has stopped waiting: the owner's thread finishes the file
    return;
  }
  const int channels = device.format().channels;
  Buffers buffers;
  const std::size_t samples = static_cast<std::size_t>(device.samples_per_buffer());
  buffers.work.assign(samples, 0);
  buffers.saved.assign(samples, 0);
  buffers.scratch.assign(samples, 0);
  buffers.dc.assign(static_cast<std::size_t>(channels), 0);
  const std::int32_t rate = sink_->rate();
  buffers.dcFactor = rate > 0 ? rate / 192000 + 1 : 1;

  ready_.Set();
  WaitFor(go_, -1);
  SetThreadPriorityOf(CurrentThreadId(), kThreadPriorityHighest);
  device.Start();
  while (device.Collect(stop_event(), buffers.work.data())) {
    Process(buffers, device.frames_per_buffer(), channels);
    newData_.store(true);
    notifier_->Post();
  }
  device.Reset();
  if (state_.load() == kRecording) {
    device.Drain(buffers.work.data(), [&](int frames) {
      CleanSamples(buffers, buffers.work.data(), frames, channels);
      WriteFrames(buffers, buffers.work.data(), frames, channels);
    });
  }
  maxReached_.store(false);
  newData_.store(false);
  stateChanged_.store(false);
}

}  // namespace quillo
