#include "mail/delivery_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "audio/adapt.h"
#include "audio/gsm_wave_sink.h"
#include "audio/measure_gain.h"
#include "audio/open_wave_source.h"
#include "audio/wave_file.h"
#include "mail/address_groups.h"
#include "mail/email_defaults.h"
#include "mail/mail_request.h"
#include "mail/mime_composer.h"
#include "platform/activity_log.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace quillo {

namespace {

constexpr const char* kExplanationStart =
    "Attached is a voice email message (a \"quillo\"). It is an audio message recorded as a audio file. To listen "
    "to the message simply open the attachment.\n\nIf you are unable to play the recording, please reply and let "
    "the sender know you need to receive the message in another format.\n\nQuillos are designed to improve "
    "electronic communications by letting people just say what they want to say rather than typing which is much "
    "slower. You will also find quillos more personal because voice expresses emotions better than cold text. To "
    "read more about quillos and the technology, please visit ";
constexpr const char* kExplanationEnd = ".\n\n";

// Levels the recording and encodes it into the attachment: 0, 1 stopped, 2 failed.
int Compress(const std::string& recording, const std::string& attachment, const Event* stop) {
  // A header claiming far more audio than the file holds would become a huge attachment of silence.
  std::uint32_t claimed = 0;
  const std::int64_t missing = MissingWaveData(recording, &claimed);
  if (missing > claimed / 2) {
    AppLog().LogFormat(true, "The recording holds %lld of the %u bytes of audio its header announces: it is damaged.",
                       static_cast<long long>(claimed - missing), claimed);
    return kJobFailed;
  }
  SourceRef source;
  OpenWaveSource(recording, source);
  SinkRef sink;
  CreateGsmWaveSink(attachment, sink);
  std::int32_t gainPercent = 100;
  // A stop during the scan is seen again by Pump; an unusable source fails there.
  LevelSource(stop, source, gainPercent);
  int result = Pump(stop, source, sink);
  // The attachment is complete only once its last block and header are written.
  auto* gsm = dynamic_cast<GsmWaveSink*>(sink.get());
  const bool finished = gsm != nullptr && gsm->Finish();
  if (result == kJobDone && !finished) result = kJobFailed;
  return result;
}

class Sender {
 public:
  Sender(const std::string& attachment, const Event* stop, const DeliveryOptions& options, DeliveryReport& report)
      : attachment_(attachment), stop_(stop), options_(options), report_(report), body_(MessageText()) {}

  int Send(const std::string& to) {
    ApplyEmailDefaults();
    MailRequest request;
    request.to = to;
    request.subject = kVoiceMessageSubject;
    request.body = body_;
    request.attachments = {attachment_};
    request.replyTo = CutToUnits(GetSetting(settings::kEmail, settings::kReplyToEmail), kTextLimit);
    SendFailure failure;
    const int result = SendMail(request, stop_, options_.mail, &failure);
    ++report_.messages;
    if (result == 0) ++report_.delivered;
    if (result == 2) {
      ++report_.failed;
      report_.lastFailure = failure;
    }
    return result;
  }

 private:
  const std::string& attachment_;
  const Event* stop_;
  const DeliveryOptions& options_;
  DeliveryReport& report_;
  std::string body_;
};

int SendToRecipients(const SpoolRecord& record, bool group, const std::string& attachment, const Event* stop,
                     const DeliveryOptions& options, DeliveryReport& report) {
  AppLog().LogFormat(false, kSendingFileFormat, record.recipients.c_str());
  Sender sender(attachment, stop, options, report);
  int result = 0;
  if (!group) {
    result = sender.Send(record.recipients);
  } else {
    // One message per line of the member file; a file without addresses sends nothing.
    for (const std::string& member : GroupMemberLines(record.recipients)) {
      result = sender.Send(member);
      if (result == kJobStopped) return result;
      // The group's outcome is its last message; a failure before it would otherwise go unseen.
      if (result == kJobFailed) AppLog().LogFormat(true, kCannotSendFormat, member.c_str());
    }
  }
  if (result == kJobFailed) {
    AppLog().LogFormat(true, kCannotSendFormat, record.recipients.c_str());
  } else if (result == kJobDone) {
    AppLog().LogPair(group ? kGroupSentPrefix : kSentPrefix, record.recipients);
  }
  return result;
}

// Keeps a copy of the attachment when "SaveRecordings" is on, then deletes it.
void KeepAndRemoveAttachment(const std::string& attachment) {
  if (SwitchDefaultOff(GetSetting(settings::kSettings, settings::kSaveRecordings))) {
    const std::string folder = GetSetting(settings::kFindPlay, settings::kDefaultRecordFolder);
    const std::string destination = AppendPath2(folder, FileTitleOf(attachment), ExtensionOf(attachment));
    std::error_code ignored;
    std::filesystem::copy_file(attachment, destination, std::filesystem::copy_options::overwrite_existing, ignored);
  }
  ::unlink(attachment.c_str());
}

}  // namespace

std::string ExplanationText() { return std::string(kExplanationStart) + kMailerAddress + kExplanationEnd; }

std::string MessageText() {
  std::string text;
  if (const auto own = ReadWholeFile(AppendPath(DataFolder(), kEmailTextFileName))) {
    text = Utf16ToUtf8(Utf8ToUtf16(*own)) + kEmailTextSeparator;
  }
  return text + ExplanationText();
}

std::string RecordingTimeStamp(const std::string& recordingPath) {
  Seconds seconds = 0;
  struct stat st {};
  if (::stat(recordingPath.c_str(), &st) == 0) seconds = FileTimeToSeconds(st.st_mtim);
  if (seconds == 0) seconds = Now();
  const DateTimeText texts = DateTimeTexts(seconds);
  std::string stamp = Format("%s %s", texts.date.c_str(), texts.time.c_str());
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return stamp;
}

std::string AttachmentPathFor(const std::string& recordingPath, const std::string& timeStamp) {
  return AppendPath(TempFolder(), FileTitleOf(recordingPath) + " " + timeStamp + ".wav");
}

int DeliveryJob(const SpoolRecord& record, const Event* stop, const DeliveryOptions& options,
                DeliveryReport* report) {
  DeliveryReport unused;
  DeliveryReport& out = report ? *report : unused;
  out = {};
  const std::string stamp = RecordingTimeStamp(record.audioPath);
  const bool group = IsGroupName(record.recipients);
  if ((!group && record.recipients.empty()) || record.audioPath.empty()) return kJobFailed;

  AppLog().Log(kCompressingMessage);
  const std::string attachment = AttachmentPathFor(record.audioPath, stamp);
  int result = Compress(record.audioPath, attachment, stop);
  if (result == kJobFailed) AppLog().LogCompressionFailed();
  if (result == kJobDone) result = SendToRecipients(record, group, attachment, stop, options, out);

  KeepAndRemoveAttachment(attachment);
  // A stopped job's record stays queued, and so does its recording.
  if (result != kJobStopped) ::unlink(record.audioPath.c_str());
  return result;
}

}  // namespace quillo
