// Resource, control, command, timer and message numbers of the main window.
#pragma once

#include "platform/win/types.h"

namespace quillo::app {

inline constexpr const char* kMainTemplate = "LMainWindow";  // landscape: "LMainWindow00"
inline constexpr const char* kMainTitle = "Quillo";
inline constexpr int kMainMenuResource = 1;

// Controls.
inline constexpr int kMeter = 102;
inline constexpr int kRecordButton = 103;
inline constexpr int kFavoritesList = 107;
inline constexpr int kAddressCombo = 108;
inline constexpr int kCountdownLine = 122;
inline constexpr int kSendButton = 123;
inline constexpr int kPauseButton = 124;
inline constexpr int kDeleteButton = 125;
inline constexpr int kMeterIcon = 201;
inline constexpr int kVolumeIcon = 202;
inline constexpr int kVolumeSlider = 203;
inline constexpr int kStatusPane = 204;

// Menu commands.
inline constexpr int kCmdExit = 801;
inline constexpr int kCmdStart = 1001;
inline constexpr int kCmdStop = 1002;
inline constexpr int kCmdOptions = 1005;
inline constexpr int kCmdRecordFavorite = 1011;
inline constexpr int kCmdAddFavorite = 1012;
inline constexpr int kCmdRemoveFavorite = 1013;
inline constexpr int kCmdStopFavorite = 1014;
inline constexpr int kCmdSend = 1021;
inline constexpr int kCmdPause = 1022;
inline constexpr int kCmdViewFavorites = 2002;
inline constexpr int kCmdViewStatus = 2003;
inline constexpr int kCmdHelp = 9;
inline constexpr int kCmdHomePage = 9005;
inline constexpr int kCmdAbout = 9090;

// Artwork resources (drawn elsewhere; everything works when one is missing).
inline constexpr int kFaceUpBitmap = 7;
inline constexpr int kFacePressedBitmap = 8;
inline constexpr int kIndicatorOnBitmap = 18;
inline constexpr int kIndicatorOffBitmap = 17;
inline constexpr int kFirstButtonIcon = 110;  // 110..115: Send, Pause, Delete, then their disabled looks
inline constexpr int kButtonIconCount = 6;
inline constexpr int kMeterIconResource = 21;
inline constexpr int kVolumeIconResource = 22;

// Timers.
inline constexpr win::UINT_PTR kCountdownTimer = 1;
inline constexpr int kCountdownPeriodMs = 990;
inline constexpr win::UINT_PTR kHoldTimer = 2;
inline constexpr int kHoldPeriodMs = 500;
// While recording: notices that the capture thread ended on its own (device gone).
inline constexpr win::UINT_PTR kCaptureWatchTimer = 3;
inline constexpr int kCaptureWatchPeriodMs = 1000;

// Hot key id of the record key, and the hand-over's WM_HOTKEY wParam.
inline constexpr int kRecordHotKey = 1;

// Private messages of the main-window layer.
inline constexpr win::UINT kEndWindowMessage = 0x0400 + 102;   // 1126
inline constexpr win::UINT kShowWindowMessage = 0x0400 + 104;  // 1128
// "quillo --record" from another start: toggles recording.
inline constexpr win::UINT kToggleRecordMessage = 0x0400 + 110;

// The record key of the device: F10.
inline constexpr int kRecordKey = 0x79;

// Window property of the record button: nonzero while recording.
inline constexpr const char* kStatusProperty = "STATUS";

}  // namespace quillo::app
