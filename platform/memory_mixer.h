// A mixer held in memory: built up by a test (or a scripted device), it
// records every value written to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mixer.h"

namespace quillo {

class MemoryMixer : public Mixer {
 public:
  struct ControlState {
    MixerControlInfo info;
    std::uint32_t lineId = 0;
    std::vector<MixerListItem> listItems;
    std::uint32_t value = 0;
    std::vector<bool> items;
    int writes = 0;
  };

  // Copies share one mixer: a device set hands out copies of the mixer a test inspects.
  explicit MemoryMixer(std::uint32_t destinationLineId = 0xFFFF0000u);

  // Adds a source line; returns its line id.
  std::uint32_t AddSource(const std::string& name, std::uint32_t lineId);
  // Adds a control to a line (the destination or a source); returns its id.
  std::uint32_t AddControl(std::uint32_t lineId, MixerControlType type, std::vector<MixerListItem> listItems = {});

  std::uint32_t destinationLineId() const;
  const ControlState& control(std::uint32_t id) const;
  // The id of the first control of `type` on line `lineId`.
  std::uint32_t FindControl(std::uint32_t lineId, MixerControlType type) const;

  // Failures to inject.
  void FailListItems(bool fail);
  void FailLineControls(std::uint32_t lineId);

  bool WaveInDestination(MixerLineInfo& line) override;
  bool SourceLine(int source, MixerLineInfo& line) override;
  bool LineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) override;
  bool ListItems(std::uint32_t controlId, std::vector<MixerListItem>& items) override;
  bool SetValue(std::uint32_t controlId, std::uint32_t value) override;
  bool SetItems(std::uint32_t controlId, const std::vector<bool>& items) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quillo
