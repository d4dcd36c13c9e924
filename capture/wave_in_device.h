// One recording's capture device: opened in the sink's format when the device
// takes it, otherwise in a format it does take (with the sink adapted to it),
// and fed a ring of ten 100 ms buffers.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "audio/sample.h"
#include "audio/stream.h"
#include "platform/event.h"
#include "platform/wave_in.h"

namespace quillo {

inline constexpr int kCaptureBuffers = 10;
inline constexpr int kMinBufferFrames = 32;
inline constexpr int kCollectTimeoutMs = 25000;
inline constexpr const char* kSigmaTelName = "SigmaTel Audio";

// Frames per buffer for a rate: a tenth of a second, clamped to 32 .. 8192.
int FramesPerBuffer(int rate);

class WaveInDevice {
 public:
  WaveInDevice() = default;
  ~WaveInDevice();
  WaveInDevice(const WaveInDevice&) = delete;
  WaveInDevice& operator=(const WaveInDevice&) = delete;

  // Opens device index `device` (0 = the default device) for `sink`, adapting
  // `sink` when the device needs another format; queues the buffers and leaves
  // the device stopped. False when no format can be opened.
  bool Open(WaveInDevices& devices, int device, SinkRef& sink);
  bool Start();
  // Waits for the next buffer and converts it to internal scale into `work`
  // (samples_per_buffer() samples); false when `stop` is set or no buffer
  // completes within 25 s. The buffer goes back to the device.
  bool Collect(const Event& stop, Sample* work);
  // Stops the device; every queued buffer comes back marked done.
  void Reset();
  // The buffers that came back from Reset, in order, each converted into
  // `work`; returns their frame counts through `each` until one is empty.
  template <class Each>
  void Drain(Sample* work, Each each);

  const PcmFormat& format() const { return format_; }
  int frames_per_buffer() const { return framesPerBuffer_; }
  int samples_per_buffer() const { return framesPerBuffer_ * format_.channels; }

 private:
  bool OpenIn(WaveInDevices& devices, int id, const PcmFormat& format, bool mapped, WaveInError& error);
  void Convert(const WaveInHeader& header, int samples, Sample* work) const;
  // The frames of the next returned buffer (0 when none is left), converted into `work`.
  int TakeDrained(Sample* work);

  Event callback_;
  std::unique_ptr<WaveInStream> stream_;
  PcmFormat format_;
  int framesPerBuffer_ = 0;
  std::array<WaveInHeader, kCaptureBuffers> headers_;
  std::vector<std::uint8_t> block_;
  int next_ = 0;
};

template <class Each>
void WaveInDevice::Drain(Sample* work, Each each) {
  for (;;) {
    const int frames = TakeDrained(work);
    if (frames < 1) return;
    each(frames);
  }
}

}  // namespace quillo
