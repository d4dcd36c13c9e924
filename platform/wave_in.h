// Wave-in capture devices: an ordered list of named capture devices, opened
// in a 16-bit PCM format and fed a ring of queued buffers.
//
// The capture side queues buffers with AddBuffer; the device fills them in
// order, marks each done (with the bytes it holds) and sets the callback
// event. Reset stops capture and hands every queued buffer back marked done
// with what it holds so far.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event.h"
#include "platform/mixer.h"

namespace quillo {

inline constexpr int kWaveMapper = -1;

// 16-bit little-endian PCM.
struct PcmFormat {
  int rate = 8000;
  int channels = 1;
  bool operator==(const PcmFormat&) const = default;
};

struct WaveInCaps {
  std::uint16_t manufacturerId = 0;
  std::uint16_t productId = 0;
  std::string name;  // at most 31 characters
  // The device's stable identifier, which settings store (ALSA's PCM name);
  // empty: the name serves.
  std::string id;
  // The whole text shown to the user; empty: the name.
  std::string description;
};

enum class WaveInError {
  kNone = 0,
  kFailed = 1,
  kBadDevice = 2,
  kBadFormat = 32,  // the device does not take the format; distinct from every other error
};

// One buffer of the capture ring. The device writes `data` and then publishes
// `bytesRecorded` and `done`; the capture side reads them in the opposite order.
struct WaveInHeader {
  std::uint8_t* data = nullptr;
  std::uint32_t bufferLength = 0;
  std::atomic<std::uint32_t> bytesRecorded{0};
  std::atomic<bool> done{false};
};

// An open capture device. Buffers are filled by the device's own thread.
class WaveInStream {
 public:
  virtual ~WaveInStream() = default;
  virtual const PcmFormat& format() const = 0;
  // Queues a buffer (clears its done mark).
  virtual bool AddBuffer(WaveInHeader* header) = 0;
  virtual bool Start() = 0;
  // Pauses capture; queued buffers stay queued.
  virtual bool Stop() = 0;
  // Stops capture and marks every queued buffer done with what it holds.
  virtual bool Reset() = 0;
};

class WaveInDevices {
 public:
  virtual ~WaveInDevices() = default;
  virtual int Count() = 0;
  // False (and an empty name) when `id` is not a device.
  virtual bool Caps(int id, WaveInCaps& caps) = 0;
  // The device the default device (the mapper) records from; -1 when it has no preference.
  virtual int PreferredDevice() = 0;
  // `id` is a device index or kWaveMapper. `mapped` lets the default device convert
  // formats; a named device never converts. `callback` is set whenever a buffer completes.
  virtual WaveInError Open(int id, const PcmFormat& format, bool mapped, Event& callback,
                           std::unique_ptr<WaveInStream>& stream) = 0;
  // The mixer of device `id`; null when it has none.
  virtual std::unique_ptr<Mixer> OpenMixer(int id) = 0;
};

// The common ring of a capture device: a thread takes the queued buffers in
// order and fills them from ReadFrames while the device runs.
class RingWaveInStream : public WaveInStream {
 public:
  RingWaveInStream(const PcmFormat& format, Event& callback);
  ~RingWaveInStream() override;

  const PcmFormat& format() const override { return format_; }
  bool AddBuffer(WaveInHeader* header) override;
  bool Start() override;
  bool Stop() override;
  bool Reset() override;

 protected:
  // Starts the device's thread; call at the end of the derived constructor.
  void Launch();
  // Stops the device's thread; call at the start of the derived destructor.
  void Shutdown();

  // Called on the device thread only.
  virtual bool BeginCapture() = 0;
  virtual void EndCapture() = 0;
  // Reads up to `maxFrames` frames, waiting no longer than about 20 ms; the
  // frames read, or -1 when the device failed for good.
  virtual int ReadFrames(std::int16_t* frames, int maxFrames) = 0;

 private:
  enum class Command { kNone, kStart, kStop, kReset, kQuit };
  void Loop();
  void Handle(Command command, bool& capturing);
  bool Send(Command command);
  void CompleteLocked(WaveInHeader* header, std::uint32_t bytes);

  PcmFormat format_;
  Event& callback_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<WaveInHeader*> queue_;  // buffers waiting to be filled, oldest first
  std::uint32_t filled_ = 0;         // bytes already in the front buffer
  Command command_ = Command::kNone;
  std::uint64_t commandsDone_ = 0;
  std::uint64_t commandsSent_ = 0;
  std::thread thread_;
};

}  // namespace quillo
