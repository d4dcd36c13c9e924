// The formats a voice message can be sent in, and the one place that makes
// and finishes the encoding sink for each: GSM 06.10 WAV (the default, 8000
// Hz), MP3 and Opus (wideband when the recording is).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audio/encoded_tags.h"
#include "audio/stream.h"

namespace quillo {

enum class AttachmentFormat { kGsm, kMp3, kOpus };

// The wideband rate MP3 and Opus attachments are encoded at.
inline constexpr std::int32_t kWidebandRate = 16000;

// "gsm", "mp3" or "opus", without regard to case; nullopt for anything else.
std::optional<AttachmentFormat> ParseAttachmentFormat(std::string_view name);
// As above, but an unknown or empty name is GSM (the setting's default).
AttachmentFormat AttachmentFormatOrDefault(std::string_view name);
// The format named by a file's extension (".wav", ".mp3", ".opus", any case).
std::optional<AttachmentFormat> AttachmentFormatOfPath(std::string_view path);

const char* AttachmentExtension(AttachmentFormat format);  // ".wav", ".mp3", ".opus"
const char* AttachmentFormatName(AttachmentFormat format);  // "gsm", "mp3", "opus"

// The rate a recording in `format` is best made at: 16000 Hz for MP3 and
// Opus, 8000 Hz for GSM. The main window records at this rate.
std::int32_t RecordingRateFor(AttachmentFormat format);

// The rate the attachment is encoded at for a source of `sourceRate`: GSM is
// always 8000 Hz; MP3 and Opus 16000 Hz, or the source's own rate when it is
// lower (an 8000 Hz recording stays 8000 Hz; its MP3 stream is then 16000 Hz,
// raised by LAME, since 8000 Hz would be MPEG-2.5).
std::int32_t AttachmentRateFor(AttachmentFormat format, std::int32_t sourceRate);

// Creates the file and stores its encoding sink (mono, `rate`; GSM ignores
// the rate and the tags) in `out`. Status bit 0 is set when it cannot be made.
void CreateAttachmentSink(AttachmentFormat format, const std::string& path, std::int32_t rate,
                          const EncodedTags& tags, SinkRef& out);

// Finishes a sink made by CreateAttachmentSink: the last frames encoded, the
// header or info frame written, the file closed. True when all of it succeeded.
bool FinishAttachmentSink(AudioSink& sink);

}  // namespace quillo
