// Scripted capture devices for tests and demonstrations, described by the
// environment variable QUILLO_CAPTURE_DEVICES:
//
//   NAME|SIGNAL|FORMATS[|MID:PID];NAME|SIGNAL|FORMATS[|MID:PID];...
//
// SIGNAL is a WAV file (played once, then silence), "tone:HZ", "silence" or
// "fail-after:MS" (every open takes MS milliseconds and then fails);
// FORMATS is "any" or a list of RATExCHANNELS such as "8000x1,44100x2"; like
// ALSA's hardware devices, a named device takes other formats on a mapped open
// (the plug layer converts), unless the list starts with "=" (no conversion at all);
// MID:PID are the manufacturer and product ids (default 0:0). The signal is
// delivered at real-time pace. The default device (the mapper) records the
// first entry's signal and takes any format.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_mixer.h"
#include "platform/wave_in.h"

namespace quillo {

// Produces a device's signal in the format it was opened in.
class SignalGenerator {
 public:
  virtual ~SignalGenerator() = default;
  virtual void Generate(std::int16_t* frames, int count) = 0;
};

struct VirtualDeviceSpec {
  std::string name;
  std::string signal;          // a WAV path, "tone:HZ" or "silence"
  std::vector<PcmFormat> formats;  // empty: any format
  std::uint16_t manufacturerId = 0;
  std::uint16_t productId = 0;
  bool converts = true;  // a mapped open takes any format, as through ALSA's plug layer
};

// Parses the device list; nullopt (with `error` set) when an entry is malformed.
std::optional<std::vector<VirtualDeviceSpec>> ParseVirtualDevices(std::string_view text, std::string* error = nullptr);

// Makes the generator for a signal in a format; null when the signal cannot be produced.
using SignalFactory = std::function<std::unique_ptr<SignalGenerator>(const std::string& signal, const PcmFormat& format)>;

// Tones, silence and "fail-after:MS"; anything else is not understood.
std::unique_ptr<SignalGenerator> MakeBasicSignal(const std::string& signal, const PcmFormat& format);

class VirtualWaveInDevices : public WaveInDevices {
 public:
  VirtualWaveInDevices(std::vector<VirtualDeviceSpec> devices, SignalFactory signals = MakeBasicSignal);

  // Delivers audio `pace` times faster than real time (tests); 1 by default.
  void set_pace(double pace) { pace_ = pace; }
  // Gives device `id` a mixer (devices have none otherwise).
  void AttachMixer(int id, const MemoryMixer& mixer);
  // How many times Open was asked for, and with what (for tests of the format search).
  struct OpenAttempt {
    int id;
    PcmFormat format;
    bool mapped;
    WaveInError result;
  };
  std::vector<OpenAttempt> attempts() const;

  int Count() override;
  bool Caps(int id, WaveInCaps& caps) override;
  int PreferredDevice() override;
  WaveInError Open(int id, const PcmFormat& format, bool mapped, Event& callback,
                   std::unique_ptr<WaveInStream>& stream) override;
  std::unique_ptr<Mixer> OpenMixer(int id) override;

 private:
  std::vector<VirtualDeviceSpec> devices_;
  SignalFactory signals_;
  double pace_ = 1.0;
  std::map<int, MemoryMixer> mixers_;
  mutable std::mutex mutex_;
  std::vector<OpenAttempt> attempts_;
};

}  // namespace quillo
