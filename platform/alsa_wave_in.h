// Capture devices of ALSA. Devices are the capture PCMs ALSA lists (hardware
// devices and PCMs defined in the configuration); the default device is ALSA's
// "default" PCM, which may convert formats. A named device is opened first
// without any conversion, so a format its hardware does not take is refused;
// the mapped retry goes through ALSA's plug layer ("plughw:" for a hardware
// device), which converts to what the hardware takes (USB microphones often
// take only 48 kHz stereo).
#pragma once

#include <string>
#include <vector>

#include "platform/wave_in.h"

namespace quillo {

// How device `pcm` is opened: the PCM name, and whether ALSA may convert formats.
struct AlsaOpenChoice {
  std::string pcm;
  bool converts = false;
};
AlsaOpenChoice ChooseAlsaOpen(const std::string& pcm, bool mapper, bool mapped);

class AlsaWaveInDevices : public WaveInDevices {
 public:
  AlsaWaveInDevices();

  int Count() override;
  bool Caps(int id, WaveInCaps& caps) override;
  int PreferredDevice() override;
  WaveInError Open(int id, const PcmFormat& format, bool mapped, Event& callback,
                   std::unique_ptr<WaveInStream>& stream) override;
  std::unique_ptr<Mixer> OpenMixer(int id) override;

  // The ALSA PCM name behind device `id` ("default" for the mapper).
  std::string PcmName(int id) const;

 private:
  struct Device {
    std::string pcm;  // ALSA's name, e.g. "hw:CARD=PCH,DEV=0"
    std::string name; // shown to the user, cut to 31 characters
    std::string description;  // shown to the user, whole
    int card = -1;    // the sound card, for its mixer; -1 when none
  };
  std::vector<Device> devices_;
};

}  // namespace quillo
