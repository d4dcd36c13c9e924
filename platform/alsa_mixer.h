// The capture side of a sound card's ALSA mixer seen as a wave-in destination:
// the card's "Capture" element is the destination (volume, on/off), its
// enumerated capture-source selector is the destination's multiplexer, and
// every other element with a capture volume or switch is a source line
// (volume, mute).
#pragma once

#include <alsa/asoundlib.h>

#include <memory>
#include <vector>

#include "platform/mixer.h"

namespace quillo {

class AlsaMixer : public Mixer {
 public:
  // Null when the card has no mixer or it cannot be opened.
  static std::unique_ptr<AlsaMixer> Open(int card);
  ~AlsaMixer() override;
  AlsaMixer(const AlsaMixer&) = delete;
  AlsaMixer& operator=(const AlsaMixer&) = delete;

  bool WaveInDestination(MixerLineInfo& line) override;
  bool SourceLine(int source, MixerLineInfo& line) override;
  bool LineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) override;
  bool ListItems(std::uint32_t controlId, std::vector<MixerListItem>& items) override;
  bool SetValue(std::uint32_t controlId, std::uint32_t value) override;
  bool SetItems(std::uint32_t controlId, const std::vector<bool>& items) override;

 private:
  struct Control {
    MixerControlInfo info;
    std::uint32_t lineId;
    snd_mixer_elem_t* element;
  };
  struct Line {
    MixerLineInfo info;
    snd_mixer_elem_t* element;
  };
  explicit AlsaMixer(snd_mixer_t* handle);
  void Build();
  const Control* FindControl(std::uint32_t id) const;

  snd_mixer_t* handle_;
  MixerLineInfo destination_;
  std::vector<Line> sources_;
  std::vector<Control> controls_;
};

}  // namespace quillo
