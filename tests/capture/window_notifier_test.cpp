/*
 * Checks that recorder notices reach the listener through the notifier's hidden window on the
 * thread that pumps messages. A Recorder over one virtual tone device writes into a sink that only
 * counts frames, and the test dispatches messages until three level records arrive. The listener
 * notes whether each call ran on the thread that created it. The window system is reset before and
 * after the test so that no windows outlive it.
 */
#include "capture/window_recorder_notifier.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "capture/recorder.h"
#include "capture/virtual_wave_in.h"
#include "platform/win/win.h"
#include "platform/win/testing.h"

namespace quillo {
namespace {

class Listener : public RecorderListener {
 public:
  void OnLevels(std::uint32_t, const LevelRecord* record) override {
    ++levels;
    // uiThread is captured at construction, on the test thread that later runs the message loop.
    onUiThread &= std::this_thread::get_id() == uiThread;
    lastLevel = record->levels[0];
  }
  std::thread::id uiThread = std::this_thread::get_id();
  int levels = 0;
  bool onUiThread = true;
  int lastLevel = 0;
};

// write only advances the frame count; truncate can move it back but never forward.
class NullSinkWithTime final : public AudioSink {
 public:
  NullSinkWithTime() : AudioSink(8000, 1) {}
  void write(Sample*, int count) override { add_frames_written(count); }
  void truncate(FrameCount frame) override {
    if (frame <= frames_written()) set_frames_written(frame);
  }
};

TEST(WindowRecorderNotifierTest, NoticesArriveThroughAHiddenWindowOnTheUiThread) {
  win::testing::ResetWindowSystem();
  {
    VirtualWaveInDevices devices{{{"Mic", "tone:1000", {}, 0, 0}}};
    devices.set_pace(4);
    Recorder recorder(devices);
    // The cast relies on the recorder's default notifier being a WindowRecorderNotifier.
    auto& notifier = static_cast<WindowRecorderNotifier&>(recorder.notifier());
    const win::HWND window = notifier.window();
    ASSERT_TRUE(win::IsWindow(window));
    EXPECT_EQ(win::GetClassName(window), "LTQN");
    EXPECT_FALSE(win::IsWindowVisible(window));

    Listener listener;
    recorder.set_listener(&listener, 0);
    ASSERT_TRUE(recorder.StartRecording(SinkRef(new NullSinkWithTime), 0, -127, 216000000));
    // The ordinary message loop delivers the posted WM_USER to the notifier's procedure.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The five-second deadline turns a missing notice into a failure rather than a hang; the loop
    // sleeps only when the queue is empty.
    while (listener.levels < 3 && std::chrono::steady_clock::now() < end) {
      win::MSG msg;
      if (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        win::DispatchMessage(msg);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    recorder.StopRecording();
    EXPECT_GE(listener.levels, 3);
    EXPECT_TRUE(listener.onUiThread);
    EXPECT_EQ(listener.lastLevel, 6);  // a tone at half of full scale: 2^18 peak is +6 dB
  }
  win::testing::ResetWindowSystem();
}

}  // namespace
}  // namespace quillo
