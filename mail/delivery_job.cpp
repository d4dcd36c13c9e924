#include "mail/delivery_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <filesystem>
#include <vector>

#include "audio/adapt.h"
#include "audio/attachment_format.h"
#include "audio/measure_gain.h"
#include "audio/open_wave_source.h"
#include "audio/wave_file.h"
#include "mail/address_groups.h"
#include "mail/email_defaults.h"
#include "mail/email_setting_names.h"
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
int Compress(const std::string& recording, const std::string& attachment, AttachmentFormat format,
             const EncodedTags& tags, const Event* stop) {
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
  CreateAttachmentSink(format, attachment, AttachmentRateFor(format, source->rate()), tags, sink);
  std::int32_t gainPercent = 100;
  // A stop during the scan is seen again by Pump; an unusable source fails there.
  LevelSource(stop, source, gainPercent);
  int result = Pump(stop, source, sink);
  // The attachment is complete only once its last block and header are written.
  if (!FinishAttachmentSink(*sink) && result == kJobDone) result = kJobFailed;
  return result;
}

std::string JoinAddressList(const std::vector<std::string>& addresses) {
  std::string list;
  for (const std::string& address : addresses) list += (list.empty() ? "" : ",") + address;
  return list;
}

class Sender {
 public:
  Sender(const std::string& attachment, const Event* stop, const DeliveryOptions& options, DeliveryReport& report)
      : attachment_(attachment), stop_(stop), options_(options), report_(report), body_(MessageText()) {}

  // Sends one message to the addresses of `to` that do not have it yet.
  int Send(const std::string& to) {
    std::vector<std::string> addresses;
    for (const std::string& address : SplitAddresses(to)) {
      if (Settled(address)) continue;
      addresses.push_back(address);
    }
    if (addresses.empty()) return kJobDone;
    ApplyEmailDefaults();
    MailRequest request;
    request.to = JoinAddressList(addresses);
    request.subject = kVoiceMessageSubject;
    request.body = body_;
    request.attachments = {attachment_};
    request.replyTo = CutToUnits(GetSetting(settings::kEmail, settings::kReplyToEmail), kTextLimit);
    if (options_.state && !options_.state->id.empty()) {
      // The same for every attempt at this message: a copy that slips through twice is recognisable.
      request.messageKey = Format("%s.%08x", options_.state->id.c_str(),
                                 static_cast<unsigned>(std::hash<std::string>{}(request.to) & 0xffffffffu));
    }
    SendFailure failure;
    MailOptions mail = options_.mail;
    std::set<std::string> marked;
    mail.smtp.onAccepted = [&](const std::vector<std::string>& accepted) {
      if (options_.onAccepted) options_.onAccepted(accepted);
      marked.insert(accepted.begin(), accepted.end());
    };
    const int result = SendMail(request, stop_, mail, &failure);
    ++report_.messages;
    if (failure.direct && result != kJobStopped) LogDirect(request.to, result == kJobDone || !failure.accepted.empty());

    std::vector<std::string> accepted = failure.accepted;
    if (result == kJobDone && accepted.empty()) accepted = addresses;  // the local mail system takes all or none
    std::vector<std::string> unmarked;
    for (const std::string& address : accepted) {
      if (!marked.count(address)) unmarked.push_back(address);
    }
    if (!unmarked.empty() && options_.onAccepted) options_.onAccepted(unmarked);
    if (result == kJobStopped) return result;
    if (!accepted.empty()) report_.accepted.insert(report_.accepted.end(), accepted.begin(), accepted.end());
    std::set<std::string> settledHere(accepted.begin(), accepted.end());
    for (const RecipientRefusal& refusal : failure.refused) {
      AppLog().LogFormat(true, kRefusedFormat, refusal.address.c_str(), refusal.reply.c_str());
      report_.refusals.push_back(refusal);
      settledHere.insert(refusal.address);
      SendFailure one{"RCPT TO", refusal.replyCode, refusal.reply};
      Note(ClassifyFailure(one), one, refusal.address);
    }
    // What the server refused as a whole applies to every address it did not settle one by one.
    if (result == kJobFailed) {
      report_.lastFailure = failure;
      const FailureKind kind = ClassifyFailure(failure);
      // Refused recipients have their own lines above; anything else says here why, for the log's reader.
      if (failure.step != "RCPT TO" || failure.refused.empty()) {
        AppLog().Log(FailureDetail(failure), kind != FailureKind::kTransient);
      }
      for (const std::string& address : addresses) {
        if (!settledHere.count(address)) Note(kind, failure, address);
      }
    }
    if (result == kJobDone && accepted.size() == addresses.size()) {
      ++report_.delivered;
      return kJobDone;
    }
    ++report_.failed;
    return kJobFailed;
  }

  // Direct delivery comes from the user's own address without a login: the log says every time it happened.
  static void LogDirect(const std::string& to, bool went) {
    const std::string server = GetSetting(settings::kEmail, settings::kMailSmtpHost);
    const char* verb = went ? "went" : "was tried";
    // The file keeps lines of 240 units: a long list is shortened, the line's sense kept.
    constexpr std::size_t kListUnits = 60;
    const std::string list = to.size() > kListUnits ? CutToUnits(to, kListUnits - 3) + "..." : to;
    if (server.empty() || !SwitchDefaultOn(GetSetting(settings::kEmail, settings::kUseSmtpHost))) {
      AppLog().LogFormat(true, kDirectNoServerFormat, list.c_str(), verb);
    } else {
      AppLog().LogFormat(true, kDirectFormat, CutToUnits(server, kListUnits).c_str(), list.c_str(), verb);
    }
  }

  // A failure that is the message's, not an address's (a group without members).
  void FailWhole(const SendFailure& failure) {
    report_.lastFailure = failure;
    Note(FailureKind::kPermanent, failure, std::string());
  }

 private:
  bool Settled(const std::string& address) const {
    return options_.state && (options_.state->done.count(address) || options_.state->refused.count(address));
  }

  // The worst kind wins: held over transient over permanent.
  void Note(FailureKind kind, const SendFailure& failure, const std::string& address) {
    const bool first = !noted_;
    const bool worse = first || Rank(kind) > Rank(report_.kind);
    if (worse) {
      report_.kind = kind;
      report_.reason = FailureReason(failure);
      report_.reply = failure.replyCode != 0 ? failure.detail : std::string();
    }
    noted_ = true;
    if (address.empty()) return;
    if (kind == FailureKind::kPermanent) {
      report_.refusedForGood.push_back(address);
    } else {
      report_.pending.push_back(address);
    }
  }
  static int Rank(FailureKind kind) {
    return kind == FailureKind::kHeld ? 2 : kind == FailureKind::kTransient ? 1 : 0;
  }

  const std::string& attachment_;
  const Event* stop_;
  const DeliveryOptions& options_;
  DeliveryReport& report_;
  std::string body_;
  bool noted_ = false;
};

int SendToRecipients(const SpoolRecord& record, bool group, const std::string& attachment, const Event* stop,
                     const DeliveryOptions& options, DeliveryReport& report) {
  AppLog().LogFormat(false, kSendingFileFormat, record.recipients.c_str());
  Sender sender(attachment, stop, options, report);
  int result = 0;
  if (!group) {
    result = sender.Send(record.recipients);
  } else {
    const std::vector<std::string> members = GroupMemberLines(record.recipients);
    if (members.empty()) {
      // Nobody to send to is no success: the user meant someone.
      sender.FailWhole({"group", 0, Format("the group %s has no member addresses", record.recipients.c_str())});
      result = kJobFailed;
    }
    // One message per line of the member file; every line is tried, whatever the one before did.
    for (const std::string& member : members) {
      const int one = sender.Send(member);
      if (one == kJobStopped) return one;
      if (one == kJobFailed) result = kJobFailed;
    }
  }
  if (result == kJobFailed) {
    if (report.kind == FailureKind::kPermanent) {
      AppLog().LogFormat(true, kCannotSendFormat, record.recipients.c_str());
    }
  } else if (result == kJobDone) {
    if (group) {
      AppLog().LogPair(kGroupSentPrefix, record.recipients);
    } else {
      AppLog().LogPair(kSentPrefix, record.recipients);
    }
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

namespace {

Seconds RecordingTime(const std::string& recordingPath) {
  Seconds seconds = 0;
  struct stat st {};
  if (::stat(recordingPath.c_str(), &st) == 0) seconds = FileTimeToSeconds(st.st_mtim);
  return seconds == 0 ? Now() : seconds;
}

}  // namespace

std::string RecordingTimeStamp(const std::string& recordingPath) {
  const DateTimeText texts = DateTimeTexts(RecordingTime(recordingPath));
  std::string stamp = Format("%s %s", texts.date.c_str(), texts.time.c_str());
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return stamp;
}

std::string AttachmentPathFor(const std::string& recordingPath, const std::string& timeStamp,
                              const char* extension) {
  return AppendPath(TempFolder(), FileTitleOf(recordingPath) + " " + timeStamp + extension);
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
  // Read at each delivery, so that a change applies to what is still queued.
  const AttachmentFormat format = AttachmentFormatOrDefault(GetSetting(settings::kEmail, settings::kAttachmentFormat));
  const std::string attachment = AttachmentPathFor(record.audioPath, stamp, AttachmentExtension(format));
  struct stat recording {};
  if (::stat(record.audioPath.c_str(), &recording) != 0) {
    out.kind = FailureKind::kPermanent;
    out.reason = "the recording is missing";
    out.lastFailure = {"recording", 0, out.reason};
    return kJobFailed;
  }
  const DateTimeText recorded = DateTimeTexts(RecordingTime(record.audioPath));
  int result = Compress(record.audioPath, attachment, format, {kVoiceMessageTitle, recorded.date, recorded.time}, stop);
  if (result == kJobFailed) {
    AppLog().LogCompressionFailed();
    out.kind = FailureKind::kPermanent;
    out.reason = "the recording cannot be read or converted";
    out.lastFailure = {"recording", 0, out.reason};
  }
  if (result == kJobDone) result = SendToRecipients(record, group, attachment, stop, options, out);

  KeepAndRemoveAttachment(attachment);
  // Only a delivered recording goes; anything else stays for a retry or the "Failed" folder.
  if (result == kJobDone && !options.keepRecording) ::unlink(record.audioPath.c_str());
  return result;
}

}  // namespace quillo
