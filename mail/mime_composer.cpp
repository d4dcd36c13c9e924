#include "mail/mime_composer.h"

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>

#include "mail/base64.h"
#include "mail/socket_transport.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quillo {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kLastCheckedBoundary = 98;
constexpr std::size_t kAttachmentBlockLines = 72;  // file bytes read at once: 72 base64 lines

// A header parameter's quoted string: quotation marks and backslashes escaped.
std::string Quoted(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Streams one file as base64 lines; 0 done, 1 stopped, 2 unreadable or not sent.
int SendAttachmentData(ByteSink& sink, const std::string& path) {
  File file = OpenWithRetry(path, FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting,
                            kReadFileBudgetMs);
  if (!file.valid()) return 2;
  std::string block(kBase64LineInput * kAttachmentBlockLines, '\0');
  for (;;) {
    const ssize_t count = file.ReadFully(block.data(), block.size());
    if (count < 0) return 2;
    if (count == 0) return 0;
    for (std::size_t pos = 0; pos < static_cast<std::size_t>(count); pos += kBase64LineInput) {
      const std::size_t piece = std::min(kBase64LineInput, static_cast<std::size_t>(count) - pos);
      const int result = SendBase64(sink, std::string_view(block.data() + pos, piece));
      if (result != 0) return result;
      if (sink.StopRequested()) return 1;
    }
    if (static_cast<std::size_t>(count) < block.size()) return 0;
  }
}

}  // namespace

std::string ZoneOffsetText(int biasMinutes) {
  const int magnitude = std::abs(biasMinutes);
  return Format("%s%.2d%.2d", biasMinutes <= 0 ? "+" : "-", magnitude / 60, magnitude % 60);
}

std::string DateHeaderText(Seconds seconds) {
  const CalendarTime calendar = LocalCalendar(seconds);
  const ZoneInfo zone = CurrentZone();
  // The offset of the time shown: daylight time shows its own offset.
  const int biasSeconds =
      zone.biasSeconds + (InDaylightTime(calendar) ? zone.daylightBiasSeconds : zone.standardBiasSeconds);
  return Format("%s, %.2d %s 20%.2d %.2d:%.2d:%.2d %s", kWeekdays[calendar.weekday % 7], calendar.day,
                kMonths[calendar.month % 12], calendar.year % 100, calendar.hour, calendar.minute, calendar.second,
                ZoneOffsetText(biasSeconds / 60).c_str());
}

std::string EncodeHeaderWord(std::string_view utf8) {
  bool plain = true;
  for (const char c : utf8) plain = plain && static_cast<unsigned char>(c) < 0x80;
  if (plain) return std::string(utf8.substr(0, kHeaderFieldLimit));

  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string_view open = "=?utf-8?q?";
  const std::string_view close = "?=";
  std::string out(open);
  std::size_t i = 0;
  while (i < utf8.size()) {
    // One whole character at a time, so that a cut never splits it.
    std::size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::string encoded;
    for (std::size_t k = i; k < i + length && k < utf8.size(); ++k) {
      const unsigned char byte = static_cast<unsigned char>(utf8[k]);
      if (byte > 32 && byte < 0x80 && byte != '?' && byte != '_' && byte != '=') {
        encoded += static_cast<char>(byte);
      } else {
        encoded += '=';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 15];
      }
    }
    if (out.size() + encoded.size() + close.size() > kHeaderFieldLimit) break;
    out += encoded;
    i += length;
  }
  out += close;
  return out;
}

std::string ChooseBoundary(std::string_view body) {
  for (int n = 0; n <= kLastCheckedBoundary; ++n) {
    std::string candidate = Format(kBoundaryFormat, n);
    if (body.find(candidate) == std::string_view::npos) return candidate;
  }
  return Format(kBoundaryFormat, kLastCheckedBoundary + 1);
}

std::string ContentTypeOf(std::string_view path) {
  const std::string extension = ToLowerAscii(ExtensionOf(path));
  if (extension == ".wav") return "audio/wav";
  if (extension == ".mp3") return "audio/mpeg";
  if (extension == ".opus") return "audio/ogg; codecs=opus";
  return "application/octet-stream";
}

std::string PrepareBodyText(std::string_view body, bool dotStuff) {
  std::string out;
  out.reserve(body.size() + body.size() / 32 + 2);
  bool lineStart = true;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      out += "\r\n";
      lineStart = true;
      continue;
    }
    if (lineStart && dotStuff && c == '.') out += '.';
    out += c;
    lineStart = false;
  }
  return out;
}

std::string MakeMessageId(std::string_view from) {
  unsigned char random[12] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  }
  std::string id = "<";
  for (const unsigned char byte : random) id += Format("%02x", byte);
  std::string domain;
  if (!DomainOf(from, domain)) domain = LocalHostName();
  return id + "@" + domain + ">";
}

int SendTextPart(ByteSink& sink, std::string_view body, bool dotStuff) {
  const int result = SendText(sink, "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n");
  if (result != 0) return result;
  const std::string text = PrepareBodyText(body, dotStuff);
  return text.empty() ? 0 : sink.Write(text, SendBudget::kBody);
}

int SendMessage(ByteSink& sink, const MailRequest& request, std::string_view from, const ComposeOptions& options) {
  const std::string date = DateHeaderText(options.now != 0 ? options.now : Now());
  std::string header = "MIME-Version: 1.0\r\n";
  if (!from.empty()) header += "From: " + CutToBytes(from, kHeaderFieldLimit) + "\r\n";
  header += "To: " + CutToBytes(request.to, kHeaderFieldLimit) + "\r\n";
  header += "Subject: " + EncodeHeaderWord(CutToBytes(request.subject, kHeaderFieldLimit)) + "\r\n";
  header += "Date: " + date + "\r\n";
  header += "Message-ID: " + MakeMessageId(from.empty() ? request.replyTo : from) + "\r\n";
  header += std::string("X-Mailer: Quillo ") + kMailerAddress + "\r\n";
  int result = SendText(sink, header);
  if (result != 0) return result;

  if (request.attachments.empty()) return SendTextPart(sink, request.body, options.dotStuff);

  const std::string boundary = ChooseBoundary(request.body);
  result = SendText(sink, "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary + "\r\n");
  if (result == 0) result = SendTextPart(sink, request.body, options.dotStuff);
  for (const std::string& path : request.attachments) {
    if (result != 0) return result;
    const std::string name = Quoted(CutToBytes(FileNameOf(path), kHeaderFieldLimit));
    result = SendText(sink, "\r\n--" + boundary + "\r\nContent-Type: " + ContentTypeOf(path) + "; name=\"" + name +
                                "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                                "filename=\"" + name + "\"\r\n\r\n");
    if (result == 0) result = SendAttachmentData(sink, path);
  }
  if (result != 0) return result;
  return SendText(sink, "\r\n--" + boundary + "--\r\n");
}

}  // namespace quillo
