/*
 * Simulates capture devices from a text description. ParseVirtualDevices turns
 * NAME|SIGNAL|FORMATS[|MID:PID] entries into VirtualDeviceSpec records, and VirtualWaveInDevices
 * serves them through the WaveInDevices interface. Each successful Open wraps a SignalGenerator
 * from the signal factory in a VirtualWaveInStream. That stream paces its frames against a steady
 * clock, pace_ times faster than real time, generating only as many frames as are owed. Every Open
 * attempt is logged under a mutex for attempts(), and OpenMixer builds a new MemoryMixer from the
 * one attached for that id.
 */
#include "capture/virtual_wave_in.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "platform/text.h"

namespace quillo {

namespace {

constexpr std::size_t kDeviceNameLimit = 31;
constexpr double kToneAmplitude = 16384.0;  // half of full scale

// Empty parts are kept: "a;;b" gives three parts, and empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool ParsePositive(const std::string& text, int& value) {
  // At most nine digits, so std::stoi cannot overflow. Zero is written to value but rejected.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return value > 0;
}

class ToneSignal : public SignalGenerator {
 public:
  // step_ is the phase advance per frame in radians: 1000 Hz at a rate of 48000 gives 2 x pi / 48,
  // about 0.131.
  ToneSignal(double hertz, const PcmFormat& format) : step_(2 * std::numbers::pi * hertz / format.rate), channels_(format.channels) {}
  void Generate(std::int16_t* frames, int count) override {
    for (int i = 0; i < count; ++i, ++index_) {
      // Each frame carries the same sample on every channel, and index_ keeps the phase running
      // across calls.
      const auto sample = static_cast<std::int16_t>(std::lround(kToneAmplitude * std::sin(step_ * static_cast<double>(index_))));
      for (int c = 0; c < channels_; ++c) *frames++ = sample;
    }
  }

 private:
  double step_;
  int channels_;
  long long index_ = 0;
};

class SilenceSignal : public SignalGenerator {
 public:
  explicit SilenceSignal(const PcmFormat& format) : channels_(format.channels) {}
  void Generate(std::int16_t* frames, int count) override {
    std::fill(frames, frames + static_cast<std::ptrdiff_t>(count) * channels_, std::int16_t{0});
  }

 private:
  int channels_;
};

// Delivers the generator's frames no faster than real time.
class VirtualWaveInStream : public RingWaveInStream {
 public:
  using Clock = std::chrono::steady_clock;

  VirtualWaveInStream(std::unique_ptr<SignalGenerator> signal, const PcmFormat& format, double pace, Event& callback)
      : RingWaveInStream(format, callback), signal_(std::move(signal)), pace_(pace) {
    Launch();
  }
  ~VirtualWaveInStream() override { Shutdown(); }

 protected:
  bool BeginCapture() override {
    // Resume the timeline where it stopped.
    start_ = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(static_cast<double>(delivered_) / (format().rate * pace_)));
    return true;
  }
  void EndCapture() override {}
  int ReadFrames(std::int16_t* frames, int maxFrames) override {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    // Frames owed so far: after 0.1 s at 44100 Hz and pace 1, 4410 minus those already delivered.
    const long long due = static_cast<long long>(elapsed * format().rate * pace_) - delivered_;
    if (due < 1) {
      // When nothing is owed, it sleeps 10 ms divided by the pace (2500 microseconds at pace 4)
      // and reports no frames.
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(10000 / pace_)));
      return 0;
    }
    // Owed frames beyond maxFrames stay owed for the next read.
    const int count = static_cast<int>(std::min<long long>(due, maxFrames));
    signal_->Generate(frames, count);
    delivered_ += count;
    return count;
  }

 private:
  std::unique_ptr<SignalGenerator> signal_;
  double pace_;  // how many times faster than real time
  Clock::time_point start_;
  long long delivered_ = 0;
};

}  // namespace

std::optional<std::vector<VirtualDeviceSpec>> ParseVirtualDevices(std::string_view text, std::string* error) {
  const auto fail = [&](const std::string& message) -> std::optional<std::vector<VirtualDeviceSpec>> {
    if (error) *error = message;
    return std::nullopt;
  };
  std::vector<VirtualDeviceSpec> devices;
  for (const std::string& entry : Split(text, ';')) {
    // Empty entries are skipped, so a trailing ';' is accepted and empty text gives an empty list
    // rather than an error. The first bad entry ends the parse with nullopt and puts its message
    // in error.
    if (entry.empty()) continue;
    const std::vector<std::string> fields = Split(entry, '|');
    if (fields.size() < 3 || fields.size() > 4) return fail("capture device entry \"" + entry + "\" is not NAME|SIGNAL|FORMATS[|MID:PID]");
    VirtualDeviceSpec device;
    device.name = fields[0];
    device.signal = fields[1];
    if (device.name.empty() || device.signal.empty()) return fail("capture device entry \"" + entry + "\" has an empty name or signal");
    std::string formats = fields[2];
    // A leading '=' clears converts, so mapped opens no longer bypass the device's format list.
    if (!formats.empty() && formats.front() == '=') {
      device.converts = false;
      formats.erase(0, 1);
    }
    // "any" leaves the list empty, which Open takes as accepting every format.
    if (formats != "any") {
      for (const std::string& format : Split(formats, ',')) {
        const std::vector<std::string> parts = Split(format, 'x');
        PcmFormat pcm;
        if (parts.size() != 2 || !ParsePositive(parts[0], pcm.rate) || !ParsePositive(parts[1], pcm.channels)) {
          return fail("capture device format \"" + format + "\" is not RATExCHANNELS");
        }
        device.formats.push_back(pcm);
      }
    }
    if (fields.size() == 4) {
      const std::vector<std::string> ids = Split(fields[3], ':');
      int manufacturer = 0, product = 0;
      // Accepts exactly "0" or 1 to 65535. "00" fails because ParsePositive rejects zero.
      const auto parseId = [](const std::string& t, int& v) { return t == "0" ? (v = 0, true) : ParsePositive(t, v) && v <= 65535; };
      if (ids.size() != 2 || !parseId(ids[0], manufacturer) || !parseId(ids[1], product)) {
        return fail("capture device ids \"" + fields[3] + "\" are not MID:PID");
      }
      device.manufacturerId = static_cast<std::uint16_t>(manufacturer);
      device.productId = static_cast<std::uint16_t>(product);
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

std::unique_ptr<SignalGenerator> MakeBasicSignal(const std::string& signal, const PcmFormat& format) {
  if (signal == "silence") return std::make_unique<SilenceSignal>(format);
  if (signal.rfind("tone:", 0) == 0) {
    int hertz = 0;
    if (ParsePositive(signal.substr(5), hertz)) return std::make_unique<ToneSignal>(hertz, format);
  }
  // A device that hangs in its open and then gives up.
  if (signal.rfind("fail-after:", 0) == 0) {
    int ms = 0;
    // Sleeps and then returns null, so Open reports kFailed only after the delay.
    if (ParsePositive(signal.substr(11), ms)) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  return nullptr;
}

VirtualWaveInDevices::VirtualWaveInDevices(std::vector<VirtualDeviceSpec> devices, SignalFactory signals)
    : devices_(std::move(devices)), signals_(std::move(signals)) {}

void VirtualWaveInDevices::AttachMixer(int id, const MemoryMixer& mixer) { mixers_.insert_or_assign(id, mixer); }

std::vector<VirtualWaveInDevices::OpenAttempt> VirtualWaveInDevices::attempts() const {
  std::lock_guard lock(mutex_);
  return attempts_;
}

int VirtualWaveInDevices::Count() { return static_cast<int>(devices_.size()); }

bool VirtualWaveInDevices::Caps(int id, WaveInCaps& caps) {
  // caps is reset first, so an out-of-range id leaves it empty. id is left at its reset value, so
  // StoredKey in device selection falls back to the cut name.
  caps = WaveInCaps{};
  if (id < 0 || id >= Count()) return false;
  const VirtualDeviceSpec& device = devices_[static_cast<std::size_t>(id)];
  caps.name = CutToUnits(device.name, kDeviceNameLimit);
  caps.description = device.name;
  caps.manufacturerId = device.manufacturerId;
  caps.productId = device.productId;
  return true;
}

int VirtualWaveInDevices::PreferredDevice() { return devices_.empty() ? -1 : 0; }

WaveInError VirtualWaveInDevices::Open(int id, const PcmFormat& format, bool mapped, Event& callback,
                                       std::unique_ptr<WaveInStream>& stream) {
  const auto result = [&](WaveInError error) {
    std::lock_guard lock(mutex_);
    // Every attempt is recorded, failures included, under the same mutex that attempts() takes.
    attempts_.push_back({id, format, mapped, error});
    return error;
  };
  stream.reset();
  // The wave mapper uses device 0 and skips the format check, but it still fails when there are no
  // devices.
  const bool mapper = id == kWaveMapper;
  if ((!mapper && (id < 0 || id >= Count())) || devices_.empty()) return result(WaveInError::kBadDevice);
  const VirtualDeviceSpec& device = devices_[mapper ? 0 : static_cast<std::size_t>(id)];
  if (format.rate < 1 || format.channels < 1) return result(WaveInError::kBadFormat);
  // Example: a device listed as =44100x1 rejects a mapped open at 48000x2 with kBadFormat. Without
  // the '=', the same open is accepted.
  if (!mapper && !device.formats.empty() && !(mapped && device.converts)) {
    bool accepted = false;
    for (const PcmFormat& each : device.formats) accepted |= each == format;
    if (!accepted) return result(WaveInError::kBadFormat);
  }
  std::unique_ptr<SignalGenerator> signal = signals_(device.signal, format);
  // A factory that returns no generator gives kFailed. MakeBasicSignal does this for an unknown
  // signal or a fail-after signal.
  if (!signal) return result(WaveInError::kFailed);
  stream = std::make_unique<VirtualWaveInStream>(std::move(signal), format, pace_, callback);
  return result(WaveInError::kNone);
}

std::unique_ptr<Mixer> VirtualWaveInDevices::OpenMixer(int id) {
  const auto it = mixers_.find(id);
  // Ids without an attached mixer give null, which OpenDestination treats as a device with no
  // mixer.
  if (it == mixers_.end()) return nullptr;
  return std::make_unique<MemoryMixer>(it->second);
}

}  // namespace quillo
