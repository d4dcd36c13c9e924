// Ids of the gallery's dialog, controls and menu commands.
#pragma once

namespace quillo::gallery {

inline constexpr const char* kGalleryTemplate = "LGallery";
inline constexpr int kMenuBarResource = 1;

inline constexpr int kStatusLabel = 100;
inline constexpr int kPushButton = 110;
inline constexpr int kOwnerDrawnButton = 111;
inline constexpr int kCheckBox = 112;
inline constexpr int kRadioOne = 113;
inline constexpr int kRadioTwo = 114;
inline constexpr int kIcon = 115;
inline constexpr int kTextEdit = 120;
inline constexpr int kNumberEdit = 121;
inline constexpr int kSpinner = 122;
inline constexpr int kPasswordEdit = 123;
inline constexpr int kComboEdit = 124;
inline constexpr int kComboList = 125;
inline constexpr int kListView = 126;
inline constexpr int kScrollBar = 127;
inline constexpr int kCounterLabel = 130;
inline constexpr int kLayoutLabel = 131;
inline constexpr int kSwatch = 204;

inline constexpr int kSayHello = 1001;
inline constexpr int kSayGoodbye = 1002;
inline constexpr int kShowMessageBox = 1003;
inline constexpr int kRadioA = 1004;
inline constexpr int kRadioB = 1005;
inline constexpr int kTogglePush = 1010;
inline constexpr int kExit = 801;

inline constexpr int kCounterTimer = 1;
inline constexpr int kListIconFirst = 500;
inline constexpr int kShowControls = 1011;

// The custom-controls page.
inline constexpr const char* kControlsTemplate = "LGalleryControls";
inline constexpr int kMeter = 102;
inline constexpr int kSecondsEdit = 103;  // the buddy of spinner 104
inline constexpr int kSlider = 203;
inline constexpr int kVolumeLabel = 150;
inline constexpr int kPromptEdit = 151;
inline constexpr int kPlainEdit = 152;
inline constexpr int kStretched = 153;
inline constexpr int kBack = 154;
inline constexpr int kFeedLabel = 155;
inline constexpr int kMeterTimer = 2;
inline constexpr int kStatusTimer = 3;
// The favourites list's icons.
inline constexpr int kFavoriteIcon = 2;
inline constexpr int kGroupIcon = 23;

}  // namespace quillo::gallery
