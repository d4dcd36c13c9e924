/*
 * Maps each attachment format to its extension, setting name and encoding rate, and parses names
 * and file extensions back into formats. It also creates and finishes the encoding sink for each
 * format, and the kFormats table sets the order in which the parsers try them.
 */
#include "audio/attachment_format.h"

#include <algorithm>
#include <cctype>

#include "audio/gsm_wave_sink.h"
#include "audio/mp3_sink.h"
#include "audio/opus_sink.h"

namespace quillo {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Each byte goes through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

constexpr AttachmentFormat kFormats[] = {AttachmentFormat::kGsm, AttachmentFormat::kMp3, AttachmentFormat::kOpus};

}  // namespace

const char* AttachmentExtension(AttachmentFormat format) {
  switch (format) {
    case AttachmentFormat::kMp3: return ".mp3";
    case AttachmentFormat::kOpus: return ".opus";
    // GSM falls through to the shared return, which also covers any value outside the enum.
    case AttachmentFormat::kGsm: break;
  }
  return ".wav";
}

const char* AttachmentFormatName(AttachmentFormat format) {
  switch (format) {
    case AttachmentFormat::kMp3: return "mp3";
    case AttachmentFormat::kOpus: return "opus";
    case AttachmentFormat::kGsm: break;
  }
  return "gsm";
}

std::optional<AttachmentFormat> ParseAttachmentFormat(std::string_view name) {
  for (AttachmentFormat format : kFormats) {
    if (EqualsIgnoringCase(name, AttachmentFormatName(format))) return format;
  }
  return std::nullopt;
}

AttachmentFormat AttachmentFormatOrDefault(std::string_view name) {
  return ParseAttachmentFormat(name).value_or(AttachmentFormat::kGsm);
}

std::optional<AttachmentFormat> AttachmentFormatOfPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // Only '/' is taken as a separator: "rec.d/msg" has no dot after its last '/' and gives nullopt.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
  for (AttachmentFormat format : kFormats) {
    if (EqualsIgnoringCase(path.substr(dot), AttachmentExtension(format))) return format;
  }
  return std::nullopt;
}

std::int32_t RecordingRateFor(AttachmentFormat format) {
  return format == AttachmentFormat::kGsm ? kGsmRate : kWidebandRate;
}

std::int32_t AttachmentRateFor(AttachmentFormat format, std::int32_t sourceRate) {
  if (format == AttachmentFormat::kGsm) return kGsmRate;
  // For example, 44100 Hz gives 16000, 16000 gives 16000, and 11025 gives 8000.
  return sourceRate >= kWidebandRate ? kWidebandRate : kGsmRate;
}

void CreateAttachmentSink(AttachmentFormat format, const std::string& path, std::int32_t rate,
                          const EncodedTags& tags, SinkRef& out) {
  switch (format) {
    case AttachmentFormat::kGsm: CreateGsmWaveSink(path, out); return;
    case AttachmentFormat::kMp3: CreateMp3Sink(path, rate, tags, out); return;
    case AttachmentFormat::kOpus: CreateOpusSink(path, rate, tags, out); return;
  }
}

bool FinishAttachmentSink(AudioSink& sink) {
  // dynamic_cast sees only the object passed, so a sink wrapped in an adapter, or a sink of any
  // other type, answers false.
  if (auto* gsm = dynamic_cast<GsmWaveSink*>(&sink)) return gsm->Finish();
  if (auto* mp3 = dynamic_cast<Mp3Sink*>(&sink)) return mp3->Finish();
  if (auto* opus = dynamic_cast<OpusSink*>(&sink)) return opus->Finish();
  return false;
}

}  // namespace quillo
