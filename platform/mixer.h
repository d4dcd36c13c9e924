// The audio mixer of a capture device: a wave-in destination line with its
// controls and an ordered list of source lines with theirs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillo {

enum class MixerControlType {
  kFader,   // level 0..65535
  kVolume,  // level 0..65535
  kOnOff,   // 1 = on
  kMute,    // 1 = muted
  kMux,     // a list of items of which exactly one is set
  kMixer,   // a list of items, any of which may be set
  kOther,
};

struct MixerLineInfo {
  std::uint32_t lineId = 0;
  int connections = 0;  // source lines of a destination
  int controls = 0;
  std::string name;
};

struct MixerControlInfo {
  std::uint32_t id = 0;
  MixerControlType type = MixerControlType::kOther;
  int items = 0;  // for list controls
  std::string name;
};

struct MixerListItem {
  std::uint32_t lineId = 0;  // the source line the item stands for, when known
  std::string name;
};

class Mixer {
 public:
  virtual ~Mixer() = default;
  virtual bool WaveInDestination(MixerLineInfo& line) = 0;
  virtual bool SourceLine(int source, MixerLineInfo& line) = 0;
  virtual bool LineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) = 0;
  virtual bool ListItems(std::uint32_t controlId, std::vector<MixerListItem>& items) = 0;
  // Written uniformly to every channel of the control.
  virtual bool SetValue(std::uint32_t controlId, std::uint32_t value) = 0;
  virtual bool SetItems(std::uint32_t controlId, const std::vector<bool>& items) = 0;
};

}  // namespace quillo
