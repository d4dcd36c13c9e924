// The delivery job: one spooled recording becomes sent mail. The recording is
// levelled to half of full scale, encoded as the attachment ("AttachmentFormat":
// GSM 06.10 WAV by default, MP3 or Opus) named after the recording and its
// time, and mailed with the explanation text to the recipients, or once per
// line of a group's member file. The outcome is logged; the attachment and
// (unless the job was stopped) the recording are deleted afterwards.
#pragma once

#include <string>

#include "mail/send_mail.h"
#include "mail/spool_record.h"

namespace quillo {

class Event;

inline constexpr const char* kEmailTextFileName = "EmailText.txt";
inline constexpr const char* kEmailTextSeparator = "\n---\n";
inline constexpr const char* kCompressingMessage = "Compressing audio with gain control...";
inline constexpr const char* kSendingFileFormat = "Sending file to : %s";
inline constexpr const char* kCannotSendFormat =
    "Cannot send the Recording to email \"%s\". Please check the email settings in Settings and retry recording.";
inline constexpr const char* kSentPrefix = "Email successfully sent to : ";
inline constexpr const char* kGroupSentPrefix = "Bulk e-mail successfully sent to group : ";

struct DeliveryOptions {
  MailOptions mail;  // how SendMail reaches the server or the local mail system
};

// What one run did, for callers that report more than the result code.
struct DeliveryReport {
  int messages = 0;   // SendMail calls
  int delivered = 0;
  int failed = 0;
  SendFailure lastFailure;  // of the last failed message
};

// 0 delivered (for a group: the last member's message was), 1 stopped by
// `stop` (the recording is kept), 2 failed or nothing to do (an empty
// recipients field that is not a group, or an empty path: nothing is logged
// or deleted).
int DeliveryJob(const SpoolRecord& record, const Event* stop, const DeliveryOptions& options = {},
                DeliveryReport* report = nullptr);

// "YYYY-MM-DD HH-MM-SS" of the recording's file time, in local time; the
// current time when the file's time cannot be read.
std::string RecordingTimeStamp(const std::string& recordingPath);

// "<temporary folder>/<title> <time stamp><extension>" (".wav", or the
// extension of the "AttachmentFormat" chosen).
std::string AttachmentPathFor(const std::string& recordingPath, const std::string& timeStamp,
                              const char* extension = ".wav");

// "EmailText.txt" of the data folder and the separator when that file can be
// read, then the explanation text.
std::string MessageText();
std::string ExplanationText();

}  // namespace quillo
