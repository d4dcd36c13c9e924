/*
 * Opens a capture device for a sink and reads its audio through a ring of kCaptureBuffers byte
 * buffers. Open picks the format, sizes and queues the buffers, and leaves the stream stopped
 * until Start. Collect then takes the buffers in ring order, converting and requeueing each one.
 * After Reset, Drain reads the returned buffers through TakeDrained without requeueing them. next_
 * is the ring position that Collect and TakeDrained share.
 */
#include "capture/wave_in_device.h"

#include <algorithm>

#include "audio/adapt.h"

namespace quillo {

namespace {

constexpr int kFallbackRates[] = {44100, 22050, 11025, 8000};
constexpr std::uint16_t kSigmaTelManufacturer = 1;
constexpr std::uint16_t kSigmaTelProduct = 101;

// A device that records badly at 8000 Hz: it is opened at a higher rate whenever it can be.
bool AvoidsLowRate(WaveInDevices& devices, int id) {
  WaveInCaps caps;
  devices.Caps(id, caps);
  return caps.manufacturerId == kSigmaTelManufacturer && caps.productId == kSigmaTelProduct &&
         caps.name == kSigmaTelName;
}

}  // namespace

// A tenth of a second: 44100 Hz gives 4410 frames and 8000 Hz gives 800, while 100 Hz would give
// 10 and is raised to kMinBufferFrames.
int FramesPerBuffer(int rate) { return std::clamp(rate / 10, kMinBufferFrames, kMaxBlockFrames); }

WaveInDevice::~WaveInDevice() {
  // The stream's thread writes into block_: close it first.
  stream_.reset();
}

bool WaveInDevice::OpenIn(WaveInDevices& devices, int id, const PcmFormat& format, bool mapped, WaveInError& error) {
  error = devices.Open(id, format, mapped, callback_, stream_);
  if (error != WaveInError::kNone) return false;
  format_ = format;
  return true;
}

bool WaveInDevice::Open(WaveInDevices& devices, int device, SinkRef& sink) {
  const int id = device - 1;  // 0 becomes the default device
  const PcmFormat wanted{sink->rate(), sink->channels()};
  WaveInError error = WaveInError::kNone;
  bool opened = false;
  // For a device matched by AvoidsLowRate, an 8000 Hz request skips the direct opens and goes
  // straight to the search, whose rates run from highest to lowest.
  bool search = wanted.rate == 8000 && AvoidsLowRate(devices, id);
  if (!search) {
    opened = OpenIn(devices, id, wanted, false, error) || OpenIn(devices, id, wanted, true, error);
    // Only a format refusal leads to the search; any other error ends the open.
    if (!opened && error != WaveInError::kBadFormat) return false;
    search = !opened;
  }
  if (search) {
    // Fewer channels are tried only after every rate has failed at the current count. For 16000x2
    // the order is 44100x2 down to 8000x2, then 16000x1, then 44100x1 down to 8000x1.
    for (int channels = wanted.channels; channels >= 1 && !opened; --channels) {
      if (channels != wanted.channels) opened = OpenIn(devices, id, {wanted.rate, channels}, true, error);
      for (const int rate : kFallbackRates) {
        if (opened) break;
        opened = OpenIn(devices, id, {rate, channels}, true, error);
      }
    }
    if (!opened) return false;
    // format_ was set by OpenIn to the format that actually opened, so the sink is adapted to that
    // format.
    AdaptSinkTo(format_.rate, format_.channels, sink);
  }

  stream_->Stop();
  framesPerBuffer_ = FramesPerBuffer(format_.rate);
  // Two bytes per 16-bit sample: 4410 stereo frames give 17640 bytes per buffer.
  const std::size_t bufferBytes = static_cast<std::size_t>(samples_per_buffer()) * 2;
  block_.assign(bufferBytes * kCaptureBuffers, 0);
  for (int i = 0; i < kCaptureBuffers; ++i) {
    WaveInHeader& header = headers_[static_cast<std::size_t>(i)];
    header.data = block_.data() + bufferBytes * static_cast<std::size_t>(i);
    header.bufferLength = static_cast<std::uint32_t>(bufferBytes);
    stream_->AddBuffer(&header);
  }
  next_ = 0;
  return true;
}

bool WaveInDevice::Start() { return stream_ && stream_->Start(); }

void WaveInDevice::Convert(const WaveInHeader& header, int samples, Sample* work) const {
  const std::uint8_t* bytes = header.data;
  for (int i = 0; i < samples; ++i, bytes += 2) {
    // Samples are little-endian, with the low byte first.
    work[i] = FromPcm16(static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8)));
  }
}

bool WaveInDevice::Collect(const Event& stop, Sample* work) {
  if (stop.IsSet()) return false;
  WaveInHeader& header = headers_[static_cast<std::size_t>(next_)];
  callback_.Reset();
  while (!header.done.load()) {
    // The event is reset before the first done check. A completion that lands between the check
    // and the wait therefore still wakes the wait, and the loop rechecks because one signal may
    // belong to another buffer.
    if (WaitForEither(callback_, stop, kCollectTimeoutMs) != WaitResult::kFirst) return false;
    callback_.Reset();
  }
  // The whole buffer counts, whatever the device says it recorded.
  Convert(header, samples_per_buffer(), work);
  header.done.store(false);
  stream_->AddBuffer(&header);
  next_ = (next_ + 1) % kCaptureBuffers;
  return true;
}

void WaveInDevice::Reset() {
  if (stream_) stream_->Reset();
}

int WaveInDevice::TakeDrained(Sample* work) {
  WaveInHeader& header = headers_[static_cast<std::size_t>(next_)];
  if (!header.done.load()) return 0;
  // Here the recorded length counts, because a buffer returned by Reset may be only partly filled.
  const int samples = static_cast<int>(header.bytesRecorded.load() / 2);
  const int frames = samples / format_.channels;
  Convert(header, samples, work);
  header.done.store(false);  // not queued again: the recording is over
  next_ = (next_ + 1) % kCaptureBuffers;
  return frames;
}

}  // namespace quillo
