/*
 * Presents an ALSA card's capture elements as a mixer of lines and controls. Open attaches to
 * "hw:<card>", and Build then sorts each active capture element. The element named "Capture" and
 * the first enumerated capture selector go to the destination line; every other element becomes a
 * new source line, numbered in order. Each control's id is its index in controls_, which
 * FindControl uses directly. Queries return what Build recorded; only SetValue and SetItems change
 * the card.
 */
#include "platform/alsa_mixer.h"

#include <algorithm>
#include <string>

namespace quillo {

namespace {

// Source ids count up from 0 in the order found, so the destination's id lies well above them.
constexpr std::uint32_t kDestinationLineId = 0x10000;
// Given to a selector item whose name matches no source line.
constexpr std::uint32_t kUnknownLineId = 0xFFFFFFFF;
constexpr std::uint32_t kMaxLevel = 65535;

}  // namespace

std::unique_ptr<AlsaMixer> AlsaMixer::Open(int card) {
  snd_mixer_t* handle = nullptr;
  // Any failing step closes the handle, so no half-attached mixer is returned.
  if (snd_mixer_open(&handle, 0) < 0) return nullptr;
  const std::string name = "hw:" + std::to_string(card);
  if (snd_mixer_attach(handle, name.c_str()) < 0 || snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
      snd_mixer_load(handle) < 0) {
    snd_mixer_close(handle);
    return nullptr;
  }
  std::unique_ptr<AlsaMixer> mixer(new AlsaMixer(handle));
  mixer->Build();
  return mixer;
}

AlsaMixer::AlsaMixer(snd_mixer_t* handle) : handle_(handle) {}

AlsaMixer::~AlsaMixer() { snd_mixer_close(handle_); }

void AlsaMixer::Build() {
  destination_.lineId = kDestinationLineId;
  destination_.name = "Capture";
  snd_mixer_elem_t* selector = nullptr;
  for (snd_mixer_elem_t* element = snd_mixer_first_elem(handle_); element; element = snd_mixer_elem_next(element)) {
    if (!snd_mixer_selem_is_active(element)) continue;
    const std::string name = snd_mixer_selem_get_name(element);
    // Only the first enumerated capture element becomes the selector; later ones are neither
    // controls nor sources.
    if (snd_mixer_selem_is_enum_capture(element)) {
      if (!selector) selector = element;
      continue;
    }
    const bool volume = snd_mixer_selem_has_capture_volume(element);
    const bool captureSwitch = snd_mixer_selem_has_capture_switch(element);
    if (!volume && !captureSwitch) continue;
    if (name == "Capture") {
      // The card's master capture element drives the destination itself.
      if (volume) controls_.push_back({{0, MixerControlType::kVolume, 0, name}, kDestinationLineId, element});
      if (captureSwitch) controls_.push_back({{0, MixerControlType::kOnOff, 0, name}, kDestinationLineId, element});
      continue;
    }
    // The source's id is its index in sources_, which SourceLine relies on; its control count is 1
    // or 2.
    const auto lineId = static_cast<std::uint32_t>(sources_.size());
    sources_.push_back({{lineId, 0, (volume ? 1 : 0) + (captureSwitch ? 1 : 0), name}, element});
    if (volume) controls_.push_back({{0, MixerControlType::kVolume, 0, name}, lineId, element});
    // A source's capture switch is kMute, inverted in SetValue, while the destination's switch is
    // kOnOff.
    if (captureSwitch) controls_.push_back({{0, MixerControlType::kMute, 0, name}, lineId, element});
  }
  if (selector) {
    const int items = snd_mixer_selem_get_enum_items(selector);
    controls_.push_back({{0, MixerControlType::kMux, items, snd_mixer_selem_get_name(selector)}, kDestinationLineId,
                         selector});
  }
  // Ids are set after every push, so the selector takes the last index.
  for (std::size_t i = 0; i < controls_.size(); ++i) controls_[i].info.id = static_cast<std::uint32_t>(i);
  // Every source line counts as a connection, whether or not the selector lists it.
  destination_.connections = static_cast<int>(sources_.size());
  destination_.controls = 0;
  for (const Control& control : controls_) destination_.controls += control.lineId == kDestinationLineId;
}

const AlsaMixer::Control* AlsaMixer::FindControl(std::uint32_t id) const {
  return id < controls_.size() ? &controls_[id] : nullptr;
}

bool AlsaMixer::WaveInDestination(MixerLineInfo& line) {
  line = destination_;
  return true;
}

bool AlsaMixer::SourceLine(int source, MixerLineInfo& line) {
  if (source < 0 || source >= static_cast<int>(sources_.size())) return false;
  line = sources_[static_cast<std::size_t>(source)].info;
  return true;
}

bool AlsaMixer::LineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) {
  controls.clear();
  for (const Control& control : controls_) {
    if (control.lineId == lineId) controls.push_back(control.info);
  }
  return true;
}

bool AlsaMixer::ListItems(std::uint32_t controlId, std::vector<MixerListItem>& items) {
  const Control* control = FindControl(controlId);
  if (!control || control->info.type != MixerControlType::kMux) return false;
  items.clear();
  for (int i = 0; i < control->info.items; ++i) {
    char name[64] = {};
    // The buffer cuts names longer than 63 bytes. A name matches a source only on exact equality,
    // and the last match wins.
    if (snd_mixer_selem_get_enum_item_name(control->element, static_cast<unsigned>(i), sizeof name, name) < 0) {
      return false;
    }
    std::uint32_t lineId = kUnknownLineId;
    for (const Line& line : sources_) {
      if (line.info.name == name) lineId = line.info.lineId;
    }
    items.push_back({lineId, name});
  }
  return true;
}

bool AlsaMixer::SetValue(std::uint32_t controlId, std::uint32_t value) {
  const Control* control = FindControl(controlId);
  if (!control) return false;
  switch (control->info.type) {
    case MixerControlType::kFader:
    case MixerControlType::kVolume: {
      long min = 0, max = 0;
      if (snd_mixer_selem_get_capture_volume_range(control->element, &min, &max) < 0) return false;
      // Maps 0..65535 linearly onto the element's range, clamping larger values. For example,
      // range 0..31 with value 32768 gives 31 * 32768 / 65535 = 15 after integer division.
      const long level = min + static_cast<long>((static_cast<long long>(max - min) * std::min(value, kMaxLevel)) / kMaxLevel);
      return snd_mixer_selem_set_capture_volume_all(control->element, level) >= 0;
    }
    case MixerControlType::kOnOff:
      return snd_mixer_selem_set_capture_switch_all(control->element, value ? 1 : 0) >= 0;
    case MixerControlType::kMute:
      return snd_mixer_selem_set_capture_switch_all(control->element, value ? 0 : 1) >= 0;
    default:
      return false;
  }
}

bool AlsaMixer::SetItems(std::uint32_t controlId, const std::vector<bool>& items) {
  const Control* control = FindControl(controlId);
  if (!control || control->info.type != MixerControlType::kMux) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    bool any = false;
    // Only the first true item is applied, tried on every channel id. The result is true when any
    // channel accepted it, and an all-false vector changes nothing and returns false.
    for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel) {
      any |= snd_mixer_selem_set_enum_item(control->element, static_cast<snd_mixer_selem_channel_id_t>(channel),
                                           static_cast<unsigned>(i)) >= 0;
    }
    return any;
  }
  return false;
}

}  // namespace quillo
