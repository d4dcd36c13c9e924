// The recorder: captures from a wave-in device on its own thread into an
// audio sink, removing DC offset, applying the digital boost, measuring
// levels for the meter, and (when asked) pausing on silence and resuming on
// sound with a short pre-roll. Its listener is called on the UI thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>

#include "audio/level_measures.h"
#include "audio/stream.h"
#include "capture/recorder_notifier.h"
#include "platform/wave_in.h"
#include "platform/worker_thread.h"

namespace quillo {

inline constexpr int kReadyTimeoutMs = 1500;
inline constexpr std::int32_t kSilenceKeepMs = 450;  // kept after the last loud buffer when pausing
inline constexpr std::int32_t kStopKeepMs = 50;      // kept after the last loud buffer when stopping
// Levels reported per buffer: as many as the level record holds.
inline constexpr int kMaxLevelChannels = static_cast<int>(std::size(LevelRecord{}.levels));

// Every operation gets the cookie the owner installed with the listener.
class RecorderListener {
 public:
  virtual ~RecorderListener() = default;
  virtual void OnRecordingStarted(std::uint32_t /*cookie*/) {}  // started, or resumed after a pause
  virtual void OnRecordingPaused(std::uint32_t /*cookie*/) {}
  virtual void OnRecordingStopped(std::uint32_t /*cookie*/) {}
  virtual void OnRecordedTime(std::uint32_t /*cookie*/, const std::int32_t* /*milliseconds*/) {}
  virtual void OnLevels(std::uint32_t /*cookie*/, const LevelRecord* /*levels*/) {}
};

// Milliseconds of `frames` at `rate` (saturated), and back; integer arithmetic
// in 64 bits, as frame counts pass 2^31 after 13.5 hours at 44.1 kHz.
std::int32_t FramesToMs(FrameCount frames, std::int32_t rate);
FrameCount MsToFrames(std::int32_t ms, std::int32_t rate);

class Recorder : public WorkerThread {
 public:
  enum State : int { kIdle = 0, kPaused = 1, kRecording = 2 };

  // Notices reach the UI thread through a hidden "LTQN" window; construct on the UI thread.
  // Defined in quillo_capture_win, the only part of capture that needs the window system.
  explicit Recorder(WaveInDevices& devices);
  // `notifier` carries notices to the UI thread; it must not be null.
  Recorder(WaveInDevices& devices, std::unique_ptr<RecorderNotifier> notifier);
  ~Recorder() override;

  // Device index (0 = default device) and channel (0 = leave the mixer alone).
  void set_device(int device) { device_ = device; }
  void set_channel(int channel) { channel_ = channel; }
  int device() const { return device_; }
  int channel() const { return channel_; }
  // Null restores the listener that does nothing.
  void set_listener(RecorderListener* listener, std::uint32_t cookie);
  int state() const { return state_.load(); }
  // True when the last recording ended because its device failed to open after
  // StartRecording had stopped waiting for it (the file holds nothing).
  bool open_failed_late() const { return openFailedLate_; }
  std::int32_t digital_gain() const { return gain_.load(); }

  // Applies a record volume in dB: the mixer part now, the digital part to the next buffer.
  void SetRecordVolume(int volume);
  // `threshold` is the resume level in dB; silence is 4 dB below it. silenceMs is how
  // long quiet may last before the recording pauses; maxMs 0 means no limit.
  bool StartRecording(SinkRef sink, std::int32_t maxMs, int threshold, std::int32_t silenceMs);
  void StopRecording();

  // Runs on the UI thread for every notice from the capture thread.
  void Dispatch();

  RecorderNotifier& notifier() { return *notifier_; }

 protected:
  void Run() override;

 private:
  struct Buffers;
  void Process(Buffers& buffers, int frames, int channels);
  void WriteFrames(Buffers& buffers, const Sample* frames, int count, int channels);
  void CleanSamples(Buffers& buffers, Sample* samples, int frames, int channels);
  void MeasureLevels(const Sample* samples, int frames, int channels);
  int Loudness() const;
  void ReleaseSink();
  LevelRecord LevelSnapshot() const;

  WaveInDevices& devices_;
  std::unique_ptr<RecorderNotifier> notifier_;
  RecorderListener nullListener_;
  RecorderListener* listener_ = &nullListener_;
  std::uint32_t cookie_ = 0;
  int device_ = 0;
  int channel_ = 0;

  // Written by the capture thread, read by the UI thread after a notice or the thread's end.
  std::atomic<int> state_{kIdle};
  std::atomic<std::int32_t> lastSoundMs_{0};  // sink time at which the last loud buffer ended
  std::atomic<int> levelChannels_{0};
  std::array<std::atomic<int>, kMaxLevelChannels> levels_{};
  std::atomic<bool> maxReached_{false};
  std::atomic<bool> newData_{false};
  std::atomic<bool> stateChanged_{false};
  std::atomic<bool> openFailed_{false};  // the device failed after StartRecording stopped waiting
  std::atomic<std::int32_t> gain_{512};  // 1/512 units; changed by the UI thread at any time

  // Set by StartRecording before the thread starts; the sink is used by one thread at a time.
  SinkRef sink_;
  bool holdsSink_ = false;
  bool openFailedLate_ = false;  // sink_ is the owner's sink rather than the idle placeholder
  std::int32_t maxMs_ = 0;
  int resumeThreshold_ = -127;
  int silenceThreshold_ = -127;
  std::int32_t silenceMs_ = 0;
  Event ready_;
  Event go_;
};

}  // namespace quillo
