#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "audio/pcm_wave_sink.h"
#include "capture/capture_devices.h"
#include "capture/device_selection.h"
#include "capture/recorder.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "tools/quillo_tool/audio_files.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "record OUT.wav [--seconds N]";
constexpr int kMeterWidth = 30;

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void RequestStop(int signalNumber) { g_stopRequested = signalNumber; }

// A one-line meter on standard error: -36 dB and below empty, +12 dB full.
class MeterListener : public RecorderListener {
 public:
  void OnLevels(std::uint32_t, const LevelRecord* record) override {
    const int level = record->channels > 0 ? record->levels[0] : kSilenceDb;
    const int filled = std::clamp((level + 36) * kMeterWidth / 48, 0, kMeterWidth);
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kMeterWidth - filled), '.') << "] " << level << " dB   "
              << std::flush;
    drawn_ = true;
  }
  void EndLine() {
    if (drawn_) std::cerr << "\n";
  }

 private:
  bool drawn_ = false;
};

}  // namespace

int RecordCommand(Args& args) {
  std::string secondsText;
  bool missing = false;
  const bool timed = args.TakeOption("--seconds", secondsText, missing);
  if (missing || args.size() != 1 || !args.UnknownOption().empty()) return Usage(kUsage);
  char* end = nullptr;
  const double seconds = timed ? std::strtod(secondsText.c_str(), &end) : 0;
  if (timed && (end == secondsText.c_str() || *end != '\0' || !(seconds > 0))) return Usage(kUsage);

  std::string error;
  WaveInDevices& devices = CaptureDevices(&error);
  if (!error.empty()) return Fail(kExitFailed, error);
  const DeviceSelection selection = ReadStoredSelection(devices);

  PendingOutput output(args[0]);
  if (!output.ready()) return kExitFailed;
  SinkRef sink;
  CreatePcmWaveSink(output.temporary_path(), sink);
  if (!sink->usable()) return Fail(kExitFailed, "cannot write " + output.path());

  auto notifier = std::make_unique<QueuedRecorderNotifier>();
  QueuedRecorderNotifier& notices = *notifier;
  Recorder recorder(devices, std::move(notifier));
  MeterListener meter;
  recorder.set_listener(&meter, 0);
  recorder.set_device(selection.device);
  recorder.set_channel(selection.channel);
  recorder.SetRecordVolume(NumberOr(GetSetting(settings::kSettings, settings::kSoundInVolume), 0));

  // Ctrl-C or SIGTERM ends the recording and keeps what was recorded.
  g_stopRequested = 0;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  // No silence detection; with --seconds the recorder stops itself after that much
  // captured audio (a device may deliver faster than real time), else at Ctrl-C.
  const double limitMs = std::min(seconds * 1000.0, 2e9);
  const auto maxMs = static_cast<std::int32_t>(limitMs);
  if (!recorder.StartRecording(sink, maxMs, -127, 216000000)) {
    return Fail(kExitFailed, "cannot record from \"" + DeviceIndexToName(devices, selection.device) +
                                 "\": the device does not open in any format");
  }
  while (!g_stopRequested && recorder.state() != Recorder::kIdle) notices.Wait(50);
  recorder.StopRecording();
  meter.EndLine();
  if (recorder.open_failed_late()) {
    sink = SinkRef();
    return Fail(kExitFailed, "cannot record from \"" + DeviceIndexToName(devices, selection.device) +
                                 "\": the device failed to open");
  }
  // Exactly the asked length: the last buffers may have run past it.
  if (timed) sink->truncate(static_cast<std::int32_t>(std::min(std::round(seconds * sink->rate()), 2e9)));
  sink = SinkRef();  // finishes the file
  if (!output.Commit()) return kExitFailed;
  // Without --seconds a signal is the normal end; with it, the recording was cut short (the file is kept).
  return timed && g_stopRequested != 0 ? ExitForSignal(g_stopRequested) : kExitOk;
}

}  // namespace quillo::tool
