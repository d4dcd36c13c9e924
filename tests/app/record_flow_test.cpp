// The record-and-send flow headless: a scripted device records, the
// countdown ticks on a fake clock, and the spool's job notes what reached it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/address_book.h"
#include "app/app_ids.h"
#include "capture/record_volume.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "platform/win/single_instance.h"
#include "tests/app/app_test_support.h"

namespace quillo::test {
namespace {

using namespace win;
using namespace app;

constexpr const char* kAnn = "ann@example.org";
constexpr const char* kBob = "bob@example.org";

bool Exists(const std::string& path) {
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

class RecordFlowTest : public MainWindowTest {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    // After the base SetUp, so every test here starts with a 2 s countdown unless it stores
    // another value before Open.
    Setting("Autosendsecs", "2");
  }
  // Records `ms` of real time for the address in the entry.
  void RecordFor(const std::string& address, int ms = 300) {
    Type(address);
    Command(kRecordButton);
    ASSERT_TRUE(window_->IsRecording()) << address;
    Capture(ms);
  }
  // The record button toggles: a second press ends the recording.
  void Stop() { Command(kRecordButton); }
};

TEST_F(RecordFlowTest, RecordingCountsDownAndIsQueuedFinished) {
  Open();
  RecordFor(kAnn, 400);
  EXPECT_TRUE(LogHas("Start Recorder"));
  EXPECT_FALSE(Enabled(kSendButton));
  EXPECT_TRUE(MenuEnabled(kCmdStop));
  Stop();
  EXPECT_TRUE(window_->HasPending());
  EXPECT_EQ(Text(kCountdownLine), "Sending in... 2s");
  for (int id : {kSendButton, kPauseButton, kDeleteButton}) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_TRUE(MenuEnabled(kCmdSend));
  EXPECT_TRUE(MenuEnabled(kCmdPause));
  // With 2 s stored it takes three ticks to send: the first still shows 2s, the second shows 1s
  // and the third finds 0.
  Tick();
  EXPECT_EQ(Text(kCountdownLine), "Sending in... 2s");
  Tick();
  EXPECT_EQ(Text(kCountdownLine), "Sending in... 1s");
  EXPECT_TRUE(Delivered(0).empty());
  Tick();  // finds 0: sends
  EXPECT_FALSE(window_->HasPending());
  EXPECT_EQ(Text(kCountdownLine), "");
  EXPECT_FALSE(Enabled(kSendButton));
  const auto delivered = Delivered(1);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].record.recipients, kAnn);
  // 16-bit mono 8000 Hz for about 0.4 s, header written: the file was finished before it was queued.
  EXPECT_GT(delivered[0].bytes, 44 + 2 * 8000 / 10);
  // A delivered address becomes the only recent address and stays in the entry.
  EXPECT_EQ(RecentAddresses(), std::vector<std::string>{kAnn});
  EXPECT_EQ(Text(kAddressCombo), kAnn);
}

TEST_F(RecordFlowTest, AutosendOffKeepsTheRecordingWaitingForSend) {
  Setting("Autosend", "0");
  Open();
  RecordFor(kAnn);
  Stop();
  EXPECT_EQ(Text(kCountdownLine), "");
  EXPECT_FALSE(Enabled(kPauseButton));
  EXPECT_TRUE(Enabled(kSendButton));
  EXPECT_TRUE(Enabled(kDeleteButton));
  EXPECT_TRUE(MenuEnabled(kCmdSend));
  EXPECT_FALSE(MenuEnabled(kCmdPause));
  // Forty ticks would far outlast any countdown, yet nothing is sent without Send.
  Tick(40);
  EXPECT_TRUE(Delivered(0).empty());
  Command(kCmdSend);  // the menu's Send acts as the button
  EXPECT_EQ(Recipients(1), std::vector<std::string>{kAnn});
}

TEST_F(RecordFlowTest, AutosendSecondsAreClampedAndZeroSendsAtTheFirstTick) {
  struct Case {
    const char* stored;
    const char* line;
    int ticksToSend;
  };
  // "70000" is clamped to 3600 and takes 3601 ticks, one more than the seconds, as with 2 s in the
  // first test; "0" and "-5" show no countdown and send at the first tick.
  const Case cases[] = {{"0", "", 1}, {"70000", "Sending in... 3600s", 3601}, {"-5", "", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Setting("Autosendsecs", c.stored);
    Open();
    RecordFor(kAnn, 100);
    Stop();
    EXPECT_EQ(Text(kCountdownLine), c.line);
    EXPECT_TRUE(Enabled(kSendButton));
    Tick(c.ticksToSend - 1);
    EXPECT_TRUE(window_->HasPending());
    Tick();
    EXPECT_FALSE(window_->HasPending());
    // Each case opens its own window, so the next Open starts with no pending recording; the three
    // messages stay with the spool and are counted after the loop.
    window_.reset();
  }
  EXPECT_EQ(Recipients(3).size(), 3u);
}

TEST_F(RecordFlowTest, PauseStopsTheCountdownAndResumeGoesOn) {
  Open();
  RecordFor(kAnn);
  Stop();
  // One tick before Pause, so the countdown is running when it is paused.
  Tick();
  Command(kPauseButton);
  EXPECT_TRUE(window_->paused());
  EXPECT_EQ(Text(kCountdownLine), kCountdownPaused);
  EXPECT_TRUE(LogHas("Sending paused."));
  Tick(10);
  EXPECT_TRUE(window_->HasPending());
  Command(kCmdPause);  // the menu's Pause acts as the button
  EXPECT_FALSE(window_->paused());
  EXPECT_TRUE(LogHas("Sending resumed."));
  // Three ticks are enough for the rest of the 2 s countdown to run out.
  Tick(3);
  EXPECT_EQ(Recipients(1), std::vector<std::string>{kAnn});
}

TEST_F(RecordFlowTest, DeleteRemovesTheFileAndNothingIsSent) {
  Open();
  RecordFor(kAnn);
  Stop();
  const std::string path = window_->pendingPath();
  ASSERT_TRUE(Exists(path));
  Command(kDeleteButton);
  // Deleting removes the pending file from disk, not only from the window.
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(LogHas("Recording Deleted"));
  EXPECT_FALSE(window_->HasPending());
  EXPECT_FALSE(Enabled(kSendButton));
  Tick(5);
  Close();
  EXPECT_TRUE(Delivered(0).empty());
}

TEST_F(RecordFlowTest, SendWhileRecordingOnlyNamesTheRecipientsAnew) {
  Open();
  RecordFor(kAnn);
  Type(kBob);
  // Send during a recording changes the recipients but neither stops the recording nor queues
  // anything.
  Command(kSendButton);
  EXPECT_TRUE(window_->IsRecording());
  EXPECT_EQ(window_->recipients(), kBob);
  Stop();
  Tick(3);
  EXPECT_EQ(Recipients(1), std::vector<std::string>{kBob});
}

TEST_F(RecordFlowTest, AGroupIsQueuedByItsName) {
  Open();
  // The group is defined by a list of names and a file of addresses named after it, both in the
  // data folder.
  WriteFileBytes(DataFolder() + "/Groups.txt", "Team\n");
  WriteFileBytes(DataFolder() + "/Team-Emails.txt", "ann@example.org, bob@example.org\n");
  RecordFor("Team");
  Stop();
  Tick(3);
  // The message is queued under the group's name, not under the addresses in its file.
  EXPECT_EQ(Recipients(1), std::vector<std::string>{"Team"});
}

TEST_F(RecordFlowTest, HoldingTheRecordKeyRecordsUntilItIsReleased) {
  Open();
  Type(kAnn);
  InjectKey(VK_F10, true);
  Pump();
  EXPECT_TRUE(window_->IsRecording());
  Capture(200);
  // One whole hold period passes with F10 still down.
  Advance(kHoldPeriodMs);
  EXPECT_TRUE(window_->IsRecording()) << "still held";
  InjectKey(VK_F10, false);
  Pump();
  EXPECT_TRUE(window_->IsRecording()) << "ends at the next hold tick";
  // The release is only noticed at the next hold tick, so recording ends one period later.
  Advance(kHoldPeriodMs);
  EXPECT_FALSE(window_->IsRecording());
  EXPECT_TRUE(window_->HasPending());
}

TEST_F(RecordFlowTest, SecondStartHandOverRecordsOnlyWhileTheKeyIsHeld) {
  Open();
  Type(kAnn);
  // The same HandOver is carried out twice; what differs between the two is only whether F10 is
  // down.
  const HandOver handOver{kDialogClass, kMainTitle, WM_HOTKEY, kRecordHotKey, 0};
  ASSERT_TRUE(CarryOut(handOver, "token-1"));
  Pump();
  EXPECT_FALSE(window_->IsRecording()) << "the key is not held: nothing happens";
  // The key is held while another window has the keyboard: only its state reaches Quillo.
  HWND other = CreateWindowEx(0, "STATIC", "elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr);
  ASSERT_NE(other, nullptr);
  // Focus moves away so the key press reaches the other window and not Quillo.
  SetActiveWindow(other);
  SetFocus(other);
  InjectKey(VK_F10, true);
  Pump();
  ASSERT_FALSE(window_->IsRecording());
  ASSERT_TRUE(CarryOut(handOver, "token-1"));
  Pump();
  EXPECT_TRUE(window_->IsRecording());
  Capture(100);
  InjectKey(VK_F10, false);
  // Once the key is up, the next hold tick ends the recording and leaves it pending.
  Advance(kHoldPeriodMs);
  EXPECT_TRUE(window_->HasPending());
}

TEST_F(RecordFlowTest, RecordOptionTogglesRecording) {
  Open();
  Type(kAnn);
  // Posted with wParam 0, the message toggles recording on and then, posted again, off.
  PostMessage(window_->hwnd(), kToggleRecordMessage, 0, 0);
  Pump();
  EXPECT_TRUE(window_->IsRecording());
  Capture(200);
  PostMessage(window_->hwnd(), kToggleRecordMessage, 0, 0);
  Pump();
  EXPECT_FALSE(window_->IsRecording());
  Tick(3);
  EXPECT_EQ(Recipients(1), std::vector<std::string>{kAnn});
}

TEST_F(RecordFlowTest, RecordOptionAtStartWithoutAnAddressOnlyShowsThePrompt) {
  Open();
  // wParam 1 with an empty entry shows the address prompt in the entry, without a message box.
  PostMessage(window_->hwnd(), kToggleRecordMessage, 1, 0);
  Pump();
  EXPECT_FALSE(window_->IsRecording());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Text(kAddressCombo), kAddressPrompt);
}

TEST_F(RecordFlowTest, AFailedStartLeavesNoFileAndSaysWhy) {
  Open();
  // The scripted device refuses to open, so the record button cannot start.
  devices_.refuseOpen = true;
  Type(kAnn);
  Command(kRecordButton);
  EXPECT_FALSE(window_->IsRecording());
  EXPECT_FALSE(window_->HasPending());
  EXPECT_FALSE(Enabled(kSendButton)) << "no empty file to send";
  EXPECT_TRUE(LogHas("could not start"));
  // quillo1.wav in the send spool is the path checked for a file left behind by the failed start.
  EXPECT_FALSE(Exists(home_->path() + "/Documents/Quillo/Send Spool/quillo1.wav"));
}

// The faults of the flow, mended: each sequence and the messages it must deliver.
struct Sequence {
  const char* name;
  // Runs inside an opened window; a step may close the window itself.
  std::function<void(RecordFlowTest&)> steps;
  // The recipients expected in delivery order, one message each.
  std::vector<std::string> delivered;
};

class MendedFaultsTest : public RecordFlowTest {
 public:
  void Run(const Sequence& s) {
    Open();
    s.steps(*this);
    // Steps that closed the window skip this; otherwise four ticks let a 2 s countdown (three
    // ticks) run out before Close.
    if (window_->hwnd()) {
      Tick(4);
      Close();
    }
    const auto messages = Delivered(s.delivered.size());
    std::vector<std::string> recipients;
    std::set<std::string> paths;
    for (const auto& m : messages) {
      recipients.push_back(m.record.recipients);
      paths.insert(m.record.audioPath);
      // 44 bytes is the size this file takes for the header alone, so a message needs more than
      // that to hold any audio.
      EXPECT_GT(m.bytes, 44) << "an unfinished or empty recording was queued: " << m.record.audioPath;
    }
    EXPECT_EQ(recipients, s.delivered);
    // Two messages sharing one path would mean the second recording overwrote the first.
    EXPECT_EQ(paths.size(), messages.size()) << "one file per message";
  }
};

TEST_F(MendedFaultsTest, NoSpokenMessageIsDropped) {
  const Sequence sequences[] = {
      {"record, stop, record again for the same address during the countdown",
       [](RecordFlowTest& t) {
         t.RecordFor(kAnn);
         t.Stop();
         // The second recording starts while the first one's countdown is still running.
         t.Tick();
         t.RecordFor(kAnn);
         t.Stop();
       },
       {kAnn, kAnn}},
      {"record, stop, record again for another address during the countdown",
       [](RecordFlowTest& t) {
         t.RecordFor(kAnn);
         t.Stop();
         t.RecordFor(kBob);
         t.Stop();
       },
       {kAnn, kBob}},
      {"hold, release, hold again during the countdown",
       [](RecordFlowTest& t) {
         t.Type(kAnn);
         for (int i = 0; i < 2; ++i) {
           InjectKey(VK_F10, true);
           t.Pump();
           t.Capture(200);
           InjectKey(VK_F10, false);
           t.Advance(kHoldPeriodMs);
           // Each round ends with a tick, so the second hold starts during the first recording's
           // countdown.
           t.Tick();
         }
       },
       {kAnn, kAnn}},
      {"favourite recorded while a recording runs",
       [](RecordFlowTest& t) {
         AddFavourite(nullptr, GetDlgItem(t.window_->hwnd(), kFavoritesList), kBob);
         t.RecordFor(kAnn);
         t.SelectFavourite(0);
         // Recording a favourite while a recording runs must switch to Bob without dropping what
         // was already said to Ann.
         t.Command(kCmdRecordFavorite);
         EXPECT_TRUE(t.window_->IsRecording());
         EXPECT_EQ(t.window_->recipients(), kBob);
         t.Capture(200);
         t.Stop();
       },
       {kAnn, kBob}},
      {"closed while recording",
       [](RecordFlowTest& t) {
         t.RecordFor(kAnn);
         t.Close();
         EXPECT_TRUE(t.LogHas("queued at exit"));
       },
       {kAnn}},
      {"closed while the countdown is paused",
       [](RecordFlowTest& t) {
         t.RecordFor(kAnn);
         t.Stop();
         t.Command(kPauseButton);
         t.Close();
       },
       {kAnn}},
      {"closed with Autosend off",
       [](RecordFlowTest& t) {
         t.Setting("Autosend", "0");
         t.RecordFor(kAnn);
         t.Stop();
         t.Close();
       },
       {kAnn}},
      {"the entry edited during the countdown",
       [](RecordFlowTest& t) {
         t.RecordFor(kAnn);
         t.Stop();
         // The entry changes after the recording ended; the message must still go to the address
         // it was recorded for.
         t.Type("bob@example.co");
         t.Tick(3);
       },
       {kAnn}},
      {"sent, then closed: the file is not queued again",
       [](RecordFlowTest& t) {
         t.RecordFor(kAnn);
         t.Stop();
         t.Command(kSendButton);
         // After Send the window holds no pending path, so Close has nothing to queue a second
         // time.
         EXPECT_EQ(t.window_->pendingPath(), "");
       },
       {kAnn}},
      {"the device goes quiet after the start",
       [](RecordFlowTest& t) {
         t.RecordFor(kAnn);
         t.devices_.vanished = true;
         t.Capture(150);
         // At most seven watch periods for the watch to notice the silent device and end the
         // recording.
         for (int i = 0; i < 7 && t.window_->IsRecording(); ++i) t.Advance(kCaptureWatchPeriodMs);
         EXPECT_FALSE(t.window_->IsRecording());
         EXPECT_TRUE(t.window_->HasPending());
         EXPECT_TRUE(t.Enabled(kSendButton));
         t.devices_.vanished = false;
       },
       {kAnn}},
      {"the slider's volume holds across two recordings",
       [](RecordFlowTest& t) {
         t.Setting("RecordVolume", "24");  // beyond the mixer's boost: the rest is digital gain
         t.Setting("SoundInVolume", "0");
         // Checked during and after each of two recordings, so the second recording must start
         // with the same gain as the first.
         const std::int32_t gain = DigitalGainFor(12);
         for (const char* address : {kAnn, kBob}) {
           t.RecordFor(address);
           EXPECT_EQ(t.window_->recorder().digital_gain(), gain);
           t.Stop();
           EXPECT_EQ(t.window_->recorder().digital_gain(), gain);
         }
       },
       {kAnn, kBob}},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.name);
    Run(s);
    // The window, the spool and the queued list are all reset so that each sequence's Delivered
    // count starts from none.
    window_.reset();
    spool_.Stop(-1);
    queued_.clear();
  }
}

TEST_F(RecordFlowTest, AnEnqueueThatFailsLeavesTheRecordingWaiting) {
  // A home so deep that the recording's path no longer fits the spool record.
  const std::string deep = home_->path() + "/" + std::string(100, 'd');
  ::setenv("QUILLO_HOME", deep.c_str(), 1);
  // Stored again after the home moved, so the countdown setting is read from the new home.
  Setting("Autosendsecs", "2");
  Open();
  RecordFor(kAnn);
  Stop();
  Tick(3);
  // Three ticks run out the 2 s countdown, but the failed enqueue leaves the recording pending.
  EXPECT_TRUE(window_->HasPending()) << "not reset as if sent";
  EXPECT_TRUE(LogHas("Not queued"));
  EXPECT_EQ(Text(kCountdownLine), "");
  EXPECT_TRUE(Enabled(kSendButton));
  EXPECT_TRUE(Enabled(kDeleteButton));
  const std::string path = window_->pendingPath();
  Tick(5);
  // Five more ticks neither retry nor change the pending file.
  EXPECT_EQ(window_->pendingPath(), path);
  EXPECT_TRUE(Delivered(0).empty());
  ::setenv("QUILLO_HOME", home_->path().c_str(), 1);
}

}  // namespace
}  // namespace quillo::test
