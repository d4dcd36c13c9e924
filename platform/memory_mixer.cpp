/*
 * Implements an in-memory mixer whose whole state sits in one shared, mutex-guarded block, so
 * every copy of a MemoryMixer reads and writes the same lines and controls. A test builds it with
 * AddSource and AddControl and may arm failures. It then hands the mixer to code that drives it
 * through the Mixer interface. Writes land in a control's value or items and bump a counter that
 * the test reads back through control(). Control ids are the control's index plus 100.
 */
#include "platform/memory_mixer.h"

#include <mutex>

namespace quillo {

// controls is indexed by id - 100; failingLines may hold duplicates, which do no harm.
struct MemoryMixer::State {
  std::mutex mutex;
  MixerLineInfo destination;
  std::vector<MixerLineInfo> sources;
  std::vector<ControlState> controls;
  bool failListItems = false;
  std::vector<std::uint32_t> failingLines;
};

MemoryMixer::MemoryMixer(std::uint32_t destinationLineId) : state_(std::make_shared<State>()) {
  // Only the destination's id and name are set here; its connections and controls grow as sources
  // and controls are added.
  state_->destination.lineId = destinationLineId;
  state_->destination.name = "Recording Control";
}

std::uint32_t MemoryMixer::AddSource(const std::string& name, std::uint32_t lineId) {
  std::lock_guard lock(state_->mutex);
  // A source starts with no connections or controls; its id is taken as given, and duplicates are
  // not checked.
  state_->sources.push_back({lineId, 0, 0, name});
  state_->destination.connections = static_cast<int>(state_->sources.size());
  return lineId;
}

std::uint32_t MemoryMixer::AddControl(std::uint32_t lineId, MixerControlType type, std::vector<MixerListItem> listItems) {
  std::lock_guard lock(state_->mutex);
  ControlState control;
  // Ids start at 100 and follow insertion order, so 0 is never a control id and FindControl can
  // return it for "not found".
  control.info.id = static_cast<std::uint32_t>(state_->controls.size()) + 100;
  control.info.type = type;
  control.info.items = static_cast<int>(listItems.size());
  control.lineId = lineId;
  control.listItems = std::move(listItems);
  state_->controls.push_back(control);
  if (lineId == state_->destination.lineId) {
    ++state_->destination.controls;
  } else {
    // Adds one to every source whose id matches; a line id that matches nothing is counted
    // nowhere, though the control is still stored.
    for (MixerLineInfo& source : state_->sources) source.controls += source.lineId == lineId;
  }
  return control.info.id;
}

std::uint32_t MemoryMixer::destinationLineId() const { return state_->destination.lineId; }

const MemoryMixer::ControlState& MemoryMixer::control(std::uint32_t id) const {
  std::lock_guard lock(state_->mutex);
  // at() throws for an unknown id; an id below 100 wraps around to a huge index and throws as
  // well.
  return state_->controls.at(id - 100);
}

std::uint32_t MemoryMixer::FindControl(std::uint32_t lineId, MixerControlType type) const {
  std::lock_guard lock(state_->mutex);
  for (const ControlState& control : state_->controls) {
    if (control.lineId == lineId && control.info.type == type) return control.info.id;
  }
  return 0;
}

void MemoryMixer::FailListItems(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->failListItems = fail;
}

void MemoryMixer::FailLineControls(std::uint32_t lineId) {
  std::lock_guard lock(state_->mutex);
  state_->failingLines.push_back(lineId);
}

bool MemoryMixer::WaveInDestination(MixerLineInfo& line) {
  std::lock_guard lock(state_->mutex);
  line = state_->destination;
  return true;
}

bool MemoryMixer::SourceLine(int source, MixerLineInfo& line) {
  std::lock_guard lock(state_->mutex);
  // source is a position in the order the sources were added, not a line id.
  if (source < 0 || source >= static_cast<int>(state_->sources.size())) return false;
  line = state_->sources[static_cast<std::size_t>(source)];
  return true;
}

bool MemoryMixer::LineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) {
  std::lock_guard lock(state_->mutex);
  // A failing line returns false before controls is cleared, so the caller's vector is left as it
  // was.
  for (std::uint32_t failing : state_->failingLines) {
    if (failing == lineId) return false;
  }
  controls.clear();
  for (const ControlState& control : state_->controls) {
    if (control.lineId == lineId) controls.push_back(control.info);
  }
  return true;
}

bool MemoryMixer::ListItems(std::uint32_t controlId, std::vector<MixerListItem>& items) {
  std::lock_guard lock(state_->mutex);
  // The controlId < 100 test comes first, so the subtraction after it never wraps.
  if (state_->failListItems || controlId < 100 || controlId - 100 >= state_->controls.size()) return false;
  items = state_->controls[controlId - 100].listItems;
  return true;
}

bool MemoryMixer::SetValue(std::uint32_t controlId, std::uint32_t value) {
  std::lock_guard lock(state_->mutex);
  if (controlId < 100 || controlId - 100 >= state_->controls.size()) return false;
  ControlState& control = state_->controls[controlId - 100];
  control.value = value;
  // Counted even when the value is unchanged, so a test can see how often the control was written.
  ++control.writes;
  return true;
}

bool MemoryMixer::SetItems(std::uint32_t controlId, const std::vector<bool>& items) {
  std::lock_guard lock(state_->mutex);
  if (controlId < 100 || controlId - 100 >= state_->controls.size()) return false;
  ControlState& control = state_->controls[controlId - 100];
  control.items = items;
  ++control.writes;
  return true;
}

}  // namespace quillo
