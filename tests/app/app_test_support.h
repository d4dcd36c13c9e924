// A main window driven headless by messages: scripted capture devices that
// can fail to open or go quiet, a send spool whose job only notes what it
// was given, message boxes answered and remembered, and a clock that moves
// only when told.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "capture/virtual_wave_in.h"
#include "mail/send_spool.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/support/temp_home.h"

namespace quillo::test {

// Scripted devices (one tone) that can refuse to open or stop delivering.
class ControlledDevices final : public WaveInDevices {
 public:
  ControlledDevices();
  int Count() override { return inner_.Count(); }
  bool Caps(int id, WaveInCaps& caps) override { return inner_.Caps(id, caps); }
  int PreferredDevice() override { return inner_.PreferredDevice(); }
  WaveInError Open(int id, const PcmFormat& format, bool mapped, Event& callback, std::unique_ptr<WaveInStream>& stream) override;
  std::unique_ptr<Mixer> OpenMixer(int id) override { return inner_.OpenMixer(id); }

  std::atomic<bool> refuseOpen{false};
  std::atomic<bool> vanished{false};  // buffers are no longer filled

 private:
  VirtualWaveInDevices inner_;
};

struct QueuedMessage {
  SpoolRecord record;
  long long bytes = -1;  // the recording's size when the job ran
};

class MainWindowTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Makes the window (settings written before this apply at its start).
  void Open();
  // Handles every due message the way the program's loop does.
  void Pump();
  void Command(int id, int code = 0);
  void Type(const std::string& text);
  // Lets the device deliver for real time, handling its notices.
  void Capture(int ms = 300);
  // One countdown tick per call.
  void Tick(int count = 1);
  void Advance(int ms);
  void Close();
  // Waits until the spool worker has run every record it has (bounded).
  std::vector<QueuedMessage> Delivered(std::size_t atLeast);
  std::vector<std::string> Recipients(std::size_t atLeast);
  std::vector<std::string> Log() const;
  bool LogHas(const std::string& text) const;
  bool Enabled(int id) const;
  bool MenuEnabled(int id) const;
  std::string Text(int id) const;
  void SelectFavourite(int index);
  void Setting(const char* name, const std::string& value);

  std::unique_ptr<TempHome> home_;
  std::unique_ptr<win::testing::FakeClock> clock_;
  ControlledDevices devices_;
  SendSpool spool_;
  std::unique_ptr<app::MainWindow> window_;
  std::vector<std::string> boxes_;
  mutable std::mutex mutex_;
  std::vector<QueuedMessage> queued_;
};

}  // namespace quillo::test
