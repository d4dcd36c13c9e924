// The delivery job: one spooled recording becomes sent mail. The recording is
// levelled to half of full scale, encoded as the attachment ("AttachmentFormat":
// GSM 06.10 WAV by default, MP3 or Opus) named after the recording and its
// time, and mailed with the explanation text to the recipients, or once per
// line of a group's member file. The outcome is logged; the attachment and
// (unless the job was stopped) the recording are deleted afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mail/delivery_state.h"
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

inline constexpr const char* kRefusedFormat = "The server refused %s: %s";

struct DeliveryOptions {
  MailOptions mail;  // how SendMail reaches the server or the local mail system
  // What earlier attempts settled: addresses in `done` already have the
  // message and those in `refused` were refused for good; neither is sent to.
  const RecordState* state = nullptr;
  // Called after each message a server (or sendmail) accepted, with the
  // addresses it accepted, before anything else happens.
  std::function<void(const std::vector<std::string>& accepted)> onAccepted;
  // The recording is the caller's to remove (the spool removes it only after
  // it has marked the record delivered).
  bool keepRecording = false;
};

// What one run did, for callers that report more than the result code.
struct DeliveryReport {
  int messages = 0;   // SendMail calls
  int delivered = 0;
  int failed = 0;
  SendFailure lastFailure;  // of the last failed message
  // Of a failed run (result 2): how it is to be handled and why.
  FailureKind kind = FailureKind::kPermanent;
  std::string reason;  // one sentence
  std::string reply;   // the server's last answer, when there was one
  std::vector<std::string> accepted;          // addresses that got the message in this run
  std::vector<std::string> pending;           // addresses still without it (to be tried again or failed)
  std::vector<std::string> refusedForGood;    // addresses refused permanently in this run
  std::vector<RecipientRefusal> refusals;     // every recipient a server refused in this run
};

// 0 delivered (every address has the message), 1 stopped by `stop`, 2
// failed (see the report's kind) or nothing to do (an empty recipients field
// that is not a group, or an empty path: nothing is logged). A failed
// delivery never deletes the recording; a delivered one deletes it unless
// `keepRecording`.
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
