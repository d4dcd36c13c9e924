// Names of the sections and values of the settings store, with their defaults.
#pragma once

namespace quillo::settings {

// Sections of the product key.
inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kEmail = "Email";
inline constexpr const char* kRecent = "Recent";
inline constexpr const char* kFavorites = "Favorites";
inline constexpr const char* kFindPlay = "FindPlay";

// Section "Settings".
inline constexpr const char* kAutosend = "Autosend";            // switch, default on
inline constexpr const char* kAutosendSecs = "Autosendsecs";    // number 0-3600
inline constexpr int kAutosendSecsDefault = 25;
inline constexpr const char* kRecordVolume = "RecordVolume";    // -127..127 dB
inline constexpr const char* kSoundInVolume = "SoundInVolume";  // signed number
inline constexpr const char* kSoundInDevicePrefix = "SoundInDevice";
inline constexpr const char* kDeviceFormat = "%sDevice";        // "SoundInDeviceDevice"
inline constexpr const char* kChannelFormat = "%sChannel";      // "SoundInDeviceChannel"
inline constexpr const char* kShowStatus = "ShowStatus";        // switch, default off
inline constexpr const char* kButtonNumber = "ButtonNumber";    // 1-9
inline constexpr int kButtonNumberDefault = 5;
inline constexpr const char* kFileNumber = "FileNumber";        // user hive only
inline constexpr int kFileNumberDefault = 1;
inline constexpr const char* kSaveRecordings = "SaveRecordings";  // switch, default off

// Section "FindPlay".
inline constexpr const char* kDefaultRecordFolder = "DefaultRecordFolder";

// Section "Email".
inline constexpr const char* kUseMapi = "UseMAPI";
inline constexpr const char* kUseSmtpHost = "UseSMTPHost";
inline constexpr const char* kMailSmtpHost = "MailSMTPHost";
inline constexpr const char* kSmtpAuthOn = "SMTPAuthOn";
inline constexpr const char* kSmtpUserName = "SMTPUserName";
inline constexpr const char* kSmtpPassword = "SMTPPassword";
inline constexpr const char* kSendDirect = "SendDirect";
inline constexpr const char* kReplyToEmail = "ReplyToEmail";
inline constexpr const char* kDefaultsSet = "DefaultsSet";
inline constexpr const char* kSetViewed = "SetViewed";

}  // namespace quillo::settings
