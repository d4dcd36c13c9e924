/*
 * Lists ALSA's capture PCMs, opens one as a 16-bit interleaved capture stream, and opens the mixer
 * of its card. The constructor walks ALSA's name hints once and keeps only capture PCMs that pass
 * IsPseudoDevice, so a device id is an index into devices_ in hint order. Open gets the PCM name
 * from PcmName and the conversion choice from ChooseAlsaOpen, then sets the hardware parameters.
 * On success it hands the PCM to AlsaWaveInStream, which closes it when destroyed and feeds
 * RingWaveInStream through BeginCapture, EndCapture and ReadFrames.
 */
#include "platform/alsa_wave_in.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>

#include "platform/alsa_mixer.h"
#include "platform/text.h"

namespace quillo {

namespace {

// Length passed to CutToUnits for the short device name; the description keeps the whole text.
constexpr std::size_t kDeviceNameLimit = 31;
// Asked for as near values, so ALSA may settle on a different period and buffer; ReadFrames reads
// in matching 20 ms pieces.
constexpr unsigned kPeriodMicroseconds = 20000;
constexpr unsigned kBufferMicroseconds = 500000;

// PCMs ALSA lists that are converters, servers or pseudo devices, not capture hardware.
bool IsPseudoDevice(const std::string& name) {
  static const char* const kPseudo[] = {"default", "null", "pulse", "pipewire", "jack", "oss", "lavrate",
                                        "samplerate", "speexrate", "upmix", "vdownmix", "speex", "dmix",
                                        "dsnoop", "sysdefault"};
  // The part before the first colon, or the whole name when there is none. "dsnoop:CARD=PCH" gives
  // "dsnoop", a listed pseudo device; "plughw:CARD=PCH" is not listed but has a colon and is not
  // "hw", so it is dropped too; a name without a colon that is not listed is kept.
  const std::string base = name.substr(0, name.find(':'));
  for (const char* pseudo : kPseudo) {
    if (base == pseudo) return true;
  }
  // Of the card-bound names only the direct hardware devices count; "plughw", "front",
  // "surround" and the like are other views of the same hardware.
  return name.find(':') != std::string::npos && base != "hw";
}

// Takes the text after "CARD=" up to the next comma and resolves it with snd_card_get_index;
// "hw:CARD=PCH,DEV=0" looks up "PCH". Gives -1 when there is no "CARD=" or the card is unknown.
int CardOf(const std::string& pcm) {
  const std::size_t at = pcm.find("CARD=");
  if (at == std::string::npos) return -1;
  std::string card = pcm.substr(at + 5);
  card = card.substr(0, card.find(','));
  const int index = snd_card_get_index(card.c_str());
  return index >= 0 ? index : -1;
}

class AlsaWaveInStream : public RingWaveInStream {
 public:
  AlsaWaveInStream(snd_pcm_t* pcm, const PcmFormat& format, Event& callback)
      : RingWaveInStream(format, callback), pcm_(pcm) {
    // Runs in the body, after pcm_ is set, because the capture overrides below use pcm_. The
    // destructor closes the PCM only after Shutdown returns.
    Launch();
  }
  ~AlsaWaveInStream() override {
    Shutdown();
    snd_pcm_close(pcm_);
  }

 protected:
  bool BeginCapture() override {
    if (snd_pcm_prepare(pcm_) < 0) return false;
    return snd_pcm_start(pcm_) >= 0;
  }
  void EndCapture() override { snd_pcm_drop(pcm_); }
  int ReadFrames(std::int16_t* frames, int maxFrames) override {
    // One read covers at most 20 ms: 48000 Hz gives 960 frames and 44100 Hz gives 882. Rates under
    // 50 still read 1 frame.
    const int period = std::max(1, format().rate / 50);
    const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, frames, static_cast<snd_pcm_uframes_t>(std::min(maxFrames, period)));
    if (got >= 0) return static_cast<int>(got);
    // Waiting or a signal counts as 0 frames, not a failure. After snd_pcm_recover re-prepares the
    // PCM, capture has to be started again.
    if (got == -EAGAIN || got == -EINTR) return 0;
    // An overrun (or a suspend) loses some audio but capture goes on.
    if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) >= 0 && snd_pcm_start(pcm_) >= 0) return 0;
    return -1;
  }

 private:
  snd_pcm_t* pcm_;
};

}  // namespace

AlsaWaveInDevices::AlsaWaveInDevices() {
  void** hints = nullptr;
  // On failure no devices are listed. Card -1 asks for hints from every card.
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return;
  for (void** hint = hints; *hint; ++hint) {
    char* name = snd_device_name_get_hint(*hint, "NAME");
    char* description = snd_device_name_get_hint(*hint, "DESC");
    char* direction = snd_device_name_get_hint(*hint, "IOID");
    // A hint without IOID serves both directions, so it counts as capture.
    const bool capture = !direction || std::strcmp(direction, "Input") == 0;
    if (name && capture && !IsPseudoDevice(name)) {
      std::string shown = description ? description : name;
      // Only the description's first line is shown; an empty result falls back to the PCM name.
      shown = shown.substr(0, shown.find('\n'));
      if (shown.empty()) shown = name;
      devices_.push_back({name, CutToUnits(shown, kDeviceNameLimit), shown, CardOf(name)});
    }
    // Each hint string ALSA returns is freed with free, including when the device was skipped.
    std::free(name);
    std::free(description);
    std::free(direction);
  }
  snd_device_name_free_hint(hints);
}

int AlsaWaveInDevices::Count() { return static_cast<int>(devices_.size()); }

bool AlsaWaveInDevices::Caps(int id, WaveInCaps& caps) {
  caps = WaveInCaps{};
  // caps is cleared first, so a bad id also leaves empty caps.
  if (id < 0 || id >= Count()) return false;
  const Device& device = devices_[static_cast<std::size_t>(id)];
  caps.name = device.name;
  caps.id = device.pcm;
  caps.description = device.description;
  return true;
}

int AlsaWaveInDevices::PreferredDevice() { return -1; }

std::string AlsaWaveInDevices::PcmName(int id) const {
  if (id == kWaveMapper) return "default";
  // An empty name makes Open report kBadDevice.
  if (id < 0 || id >= static_cast<int>(devices_.size())) return std::string();
  return devices_[static_cast<std::size_t>(id)].pcm;
}

AlsaOpenChoice ChooseAlsaOpen(const std::string& pcm, bool mapper, bool mapped) {
  // A direct open takes the format as it is or refuses it; a mapped one is the
  // retry that exists to convert, so a hardware device goes through the plug layer.
  if (!mapped) return {pcm, false};
  // Only a named "hw:" device is rerouted: "hw:CARD=PCH,DEV=0" becomes "plughw:CARD=PCH,DEV=0".
  // The mapper's "default" and other named PCMs keep their names but are allowed to convert.
  if (!mapper && pcm.rfind("hw:", 0) == 0) return {"plug" + pcm, true};
  return {pcm, true};
}

WaveInError AlsaWaveInDevices::Open(int id, const PcmFormat& format, bool mapped, Event& callback,
                                    std::unique_ptr<WaveInStream>& stream) {
  // Reset first, so every failure leaves no stream.
  stream.reset();
  const std::string pcmName = PcmName(id);
  if (pcmName.empty()) return WaveInError::kBadDevice;
  if (format.rate < 1 || format.channels < 1) return WaveInError::kBadFormat;
  const AlsaOpenChoice choice = ChooseAlsaOpen(pcmName, id == kWaveMapper, mapped);
  // Without conversion, ALSA's automatic resampling and channel and format changes are turned off,
  // so a format the hardware lacks fails below with kBadFormat.
  const int flags =
      choice.converts ? 0 : (SND_PCM_NO_AUTO_RESAMPLE | SND_PCM_NO_AUTO_CHANNELS | SND_PCM_NO_AUTO_FORMAT);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, choice.pcm.c_str(), SND_PCM_STREAM_CAPTURE, flags) < 0) return WaveInError::kFailed;

  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_alloca(&params);
  WaveInError result = WaveInError::kNone;
  // A failure to set up the parameter space or the access type is kFailed; a refused sample
  // format, channel count or rate is kBadFormat.
  if (snd_pcm_hw_params_any(pcm, params) < 0 ||
      snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
    result = WaveInError::kFailed;
  } else if (snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) < 0 ||
             snd_pcm_hw_params_set_channels(pcm, params, static_cast<unsigned>(format.channels)) < 0 ||
             snd_pcm_hw_params_set_rate(pcm, params, static_cast<unsigned>(format.rate), 0) < 0) {
    result = WaveInError::kBadFormat;
  } else {
    unsigned period = kPeriodMicroseconds;
    unsigned buffer = kBufferMicroseconds;
    snd_pcm_hw_params_set_period_time_near(pcm, params, &period, nullptr);
    snd_pcm_hw_params_set_buffer_time_near(pcm, params, &buffer, nullptr);
    // The near period and buffer results are not checked; only the final install can still refuse.
    if (snd_pcm_hw_params(pcm, params) < 0) result = WaveInError::kBadFormat;
  }
  // The PCM is closed on every failure; on success the stream owns it.
  if (result != WaveInError::kNone) {
    snd_pcm_close(pcm);
    return result;
  }
  stream = std::make_unique<AlsaWaveInStream>(pcm, format, callback);
  return WaveInError::kNone;
}

std::unique_ptr<Mixer> AlsaWaveInDevices::OpenMixer(int id) {
  int card = -1;
  // The mapper, ids out of range and devices with no "CARD=" in their name have card -1 and get no
  // mixer.
  if (id >= 0 && id < Count()) card = devices_[static_cast<std::size_t>(id)].card;
  if (card < 0) return nullptr;
  return AlsaMixer::Open(card);
}

}  // namespace quillo
