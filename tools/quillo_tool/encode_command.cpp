/*
 * Encodes a WAV file as a GSM WAV, MP3 or Opus attachment. The format comes from --format when it
 * is given, otherwise from the output's extension, otherwise GSM. The input can be levelled first,
 * and ConvertInto writes the result under a temporary name before committing it.
 */
#include <string>

#include "audio/attachment_format.h"
#include "audio/measure_gain.h"
#include "tools/quillo_tool/audio_files.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

// GSM, and any value outside the three listed cases, both become kGsm.
OutputKind KindOf(AttachmentFormat format) {
  switch (format) {
    case AttachmentFormat::kMp3: return OutputKind::kMp3;
    case AttachmentFormat::kOpus: return OutputKind::kOpus;
    case AttachmentFormat::kGsm: break;
  }
  return OutputKind::kGsm;
}

}  // namespace

int EncodeCommand(Args& args) {
  constexpr const char* kUsage = "encode IN.wav OUT [--level] [--format gsm|mp3|opus]";
  const bool level = args.TakeFlag("--level");
  std::string formatName;
  bool missingValue = false;
  const bool formatGiven = args.TakeOption("--format", formatName, missingValue);
  // A --format with no value, an unknown option, or a word count other than two all give the usage
  // line.
  if (missingValue || !args.UnknownOption().empty() || args.size() != 2) return Usage(kUsage);
  // Without --format the output's extension decides; anything else is GSM WAV, as before.
  AttachmentFormat format = AttachmentFormatOfPath(args[1]).value_or(AttachmentFormat::kGsm);
  // An explicit --format overrides whatever format the extension implied.
  if (formatGiven) {
    const auto named = ParseAttachmentFormat(formatName);
    // An unrecognised format name counts as a usage error, not a failure.
    if (!named) return Fail(kExitUsage, "unknown format \"" + formatName + "\" (gsm, mp3 or opus)");
    format = *named;
  }
  SourceRef source;
  if (!OpenInputWave(args[0], source)) return kExitFailed;
  if (level) {
    // Exactly as a recording is levelled before it is sent.
    std::int32_t gainPercent = 100;
    // The levelling changes `source` in place before it reaches ConvertInto; gainPercent starts at
    // 100.
    LevelSource(nullptr, source, gainPercent);
  }
  PendingOutput output(args[1]);
  if (!output.ready()) return kExitFailed;
  return ConvertInto(source, output, args[0], KindOf(format));
}

}  // namespace quillo::tool
