#include "mail/mime_composer.h"

#include <sys/random.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "mail/base64.h"
#include "mail/mailbox.h"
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
constexpr std::size_t kEncodedWordLimit = 75;      // RFC 2047 2
constexpr std::size_t kEncodedLineLimit = 76;      // a header line holding encoded words
constexpr std::size_t kHeaderLineWidth = 78;       // RFC 5322 2.1.1: folded where possible
constexpr std::size_t kTextLineLimit = 998;        // RFC 5322 2.1.1: never longer
constexpr std::size_t kQuotedPrintableWidth = 76;  // RFC 2045 6.7
constexpr char kHex[] = "0123456789ABCDEF";

std::string HexEscape(unsigned char byte) {
  std::string out = "=";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
  return out;
}

// The body's lines, split at CR LF, LF or CR; a final line break gives no extra empty line.
std::vector<std::string_view> BodyLines(std::string_view body) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\r' && body[i] != '\n') continue;
    lines.push_back(body.substr(start, i - start));
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < body.size()) lines.push_back(body.substr(start));
  return lines;
}

// Plain 7-bit text within the line limit goes as it is; anything else needs an encoding.
bool NeedsEncoding(std::string_view body) {
  for (const std::string_view line : BodyLines(body)) {
    if (line.size() > kTextLineLimit) return true;
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80 || byte == 0x7F || (byte < 0x20 && byte != '\t')) return true;
    }
  }
  return false;
}

// The recipients as the To field shows them: each name (encoded when not
// ASCII) with its address, ", " between them.
std::string ToFieldText(std::string_view to) {
  std::vector<Recipient> recipients;
  std::string problem;
  if (!ParseRecipients(to, recipients, problem)) return EscapeControls(to);
  std::string text;
  for (const Recipient& recipient : recipients) {
    if (!text.empty()) text += ", ";
    // The first word shares its line with "To: " (RFC 2047: 76 characters a line).
    const std::string encoded = EncodeHeaderWord(recipient.name, text.empty() ? kEncodedLineLimit - 4 : kEncodedWordLimit);
    if (!recipient.name.empty() && encoded != recipient.name) {
      text += encoded + " <" + recipient.address + ">";
    } else {
      text += RecipientText(recipient);
    }
  }
  return text;
}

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
  // The offset of the time shown: daylight time shows its own offset. Asked of
  // the instant, not of the calendar already moved into daylight time.
  const int biasSeconds =
      zone.biasSeconds + (InDaylightTimeAt(seconds) ? zone.daylightBiasSeconds : zone.standardBiasSeconds);
  return Format("%s, %.2d %s 20%.2d %.2d:%.2d:%.2d %s", kWeekdays[calendar.weekday % 7], calendar.day,
                kMonths[calendar.month % 12], calendar.year % 100, calendar.hour, calendar.minute, calendar.second,
                ZoneOffsetText(biasSeconds / 60).c_str());
}

std::string EncodeHeaderWord(std::string_view utf8, std::size_t firstWordLimit) {
  bool plain = true;
  for (const char c : utf8) plain = plain && static_cast<unsigned char>(c) < 0x80;
  if (plain) return std::string(utf8);

  const std::string_view open = "=?utf-8?q?";
  const std::string_view close = "?=";
  std::string out;
  std::string word(open);
  std::size_t i = 0;
  while (i < utf8.size()) {
    // One whole character at a time, so that no word splits it.
    std::size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::string encoded;
    for (std::size_t k = i; k < i + length && k < utf8.size(); ++k) {
      const unsigned char byte = static_cast<unsigned char>(utf8[k]);
      if (byte > 32 && byte < 0x80 && byte != '?' && byte != '_' && byte != '=') {
        encoded += static_cast<char>(byte);
      } else {
        encoded += HexEscape(byte);
      }
    }
    const std::size_t limit = out.empty() ? std::min(firstWordLimit, kEncodedWordLimit) : kEncodedWordLimit;
    if (word.size() > open.size() && word.size() + encoded.size() + close.size() > limit) {
      out += word + std::string(close) + " ";
      word = std::string(open);
    }
    word += encoded;
    i += length;
  }
  return out + word + std::string(close);
}

std::string FoldHeader(std::string_view name, std::string_view value) {
  std::string out = std::string(name) + ":";
  std::size_t lineStart = 0;
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view token = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (token.empty()) continue;
    // Never before the first token: a field that opens with a fold reads as starting with a space.
    if (out.size() - lineStart + 1 + token.size() > kHeaderLineWidth && out.size() - lineStart > name.size() + 1) {
      out += "\r\n";
      lineStart = out.size();
    }
    out += " ";
    out += token;
  }
  return out + "\r\n";
}

std::string QuotedPrintable(std::string_view body) {
  std::string out;
  const std::vector<std::string_view> lines = BodyLines(body);
  const bool finalBreak = !body.empty() && (body.back() == '\n' || body.back() == '\r');
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    std::size_t lineStart = out.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      const bool blank = byte == ' ' || byte == '\t';
      const bool literal = (byte >= 33 && byte <= 126 && byte != '=') || (blank && i + 1 < line.size());
      std::string token = literal ? std::string(1, static_cast<char>(byte)) : HexEscape(byte);
      // A soft break keeps each line within 76 characters, its "=" included.
      if (out.size() - lineStart + token.size() > kQuotedPrintableWidth - 1) {
        out += "=\r\n";
        lineStart = out.size();
      }
      // A "." opening a line is encoded, so no transport takes it for the end of data.
      if (out.size() == lineStart && byte == '.') token = HexEscape(byte);
      out += token;
    }
    if (n + 1 < lines.size() || finalBreak) out += "\r\n";
  }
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

std::string MakeMessageId(std::string_view from, std::string_view key) {
  std::string id = "<";
  if (key.empty()) {
    unsigned char random[12] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
    }
    for (const unsigned char byte : random) id += Format("%02x", byte);
  } else {
    id += key;
  }
  std::string domain;
  if (!DomainOf(from, domain)) domain = LocalHostName();
  return id + "@" + domain + ">";
}

int SendTextPart(ByteSink& sink, std::string_view body, bool dotStuff) {
  // 8-bit text or long lines are not what the default "7bit" promises: quoted-printable says so.
  const bool encode = NeedsEncoding(body);
  const int result = SendText(sink, encode ? "Content-Type: text/plain; charset=\"utf-8\"\r\n"
                                             "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                                           : "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n");
  if (result != 0) return result;
  const std::string text = encode ? QuotedPrintable(body) : PrepareBodyText(body, dotStuff);
  return text.empty() ? 0 : sink.Write(text, SendBudget::kBody);
}

int SendMessage(ByteSink& sink, const MailRequest& request, std::string_view from, const ComposeOptions& options) {
  const std::string date = DateHeaderText(options.now != 0 ? options.now : Now());
  std::string header = "MIME-Version: 1.0\r\n";
  // Long fields are folded, never cut: a cut To field would hide who was addressed.
  if (!from.empty()) header += FoldHeader("From", from);
  header += FoldHeader("To", ToFieldText(request.to));
  header += FoldHeader("Subject", EncodeHeaderWord(request.subject, kEncodedLineLimit - 9));
  header += "Date: " + date + "\r\n";
  // A stable id (the same record and recipient at every attempt) lets a duplicate be recognised.
  header += "Message-ID: " + MakeMessageId(from.empty() ? request.replyTo : from, request.messageKey) + "\r\n";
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
