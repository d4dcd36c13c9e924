// Writes a message in MIME form: a header block with a local-time Date
// (long fields folded), then the UTF-8 text alone, or a multipart/mixed body with the text and one base64
// part per attachment. The same message goes to an SMTP connection (with
// dot-stuffing), to the local mail system, or into a file.
#pragma once

#include <string>
#include <string_view>

#include "mail/byte_sink.h"
#include "mail/mail_request.h"
#include "platform/clock.h"

namespace quillo {

inline constexpr const char* kMailerAddress = "https://www.tessaly.com/quillo/";
inline constexpr const char* kBoundaryFormat = "gc0p4Jq0M2Yt08jU534c%d";
inline constexpr std::size_t kHeaderFieldLimit = 119;  // bytes of an attachment's name

struct ComposeOptions {
  bool dotStuff = true;  // SMTP DATA: a line starting with "." gets a second one
  Seconds now = 0;       // the Date; 0: the current time
};

// Writes the whole message except the SMTP end-of-data line. `from` empty:
// no From field (the local mail system fills it in). 0 written, 1 stopped,
// 2 failed (a write failed or an attachment could not be read).
int SendMessage(ByteSink& sink, const MailRequest& request, std::string_view from,
                const ComposeOptions& options = {});

// The text part: its Content-Type line, a blank line and the body; 8-bit text
// or a line over 998 bytes goes quoted-printable.
int SendTextPart(ByteSink& sink, std::string_view body, bool dotStuff = true);

// The body in quoted-printable (RFC 2045): lines of at most 76 characters
// ending in CR LF, and a "." that opens a line encoded.
std::string QuotedPrintable(std::string_view body);

// RFC 2047 Q-encoding of a header text when it holds bytes of 0x80 and above,
// else the text unchanged: encoded words of at most 75 characters separated
// by spaces (the first at most `firstWordLimit`, for the field name before
// it), none splitting a character.
std::string EncodeHeaderWord(std::string_view utf8, std::size_t firstWordLimit = 75);

// "Name: value\r\n", folded at spaces into lines of at most 78 characters
// where the value allows (RFC 5322 2.2.3).
std::string FoldHeader(std::string_view name, std::string_view value);

// "Fri, 09 Feb 2007 14:05:09 +1100" in the local time of the clock's zone.
std::string DateHeaderText(Seconds seconds);
// "+1100" for a bias of -660 minutes (UTC = local time + bias).
std::string ZoneOffsetText(int biasMinutes);

// The first boundary "gc0p4Jq0M2Yt08jU534c<n>" (n from 0) that the body does
// not contain; n = 99 without checking when 0 to 98 all occur.
std::string ChooseBoundary(std::string_view body);

// "audio/wav", "audio/mpeg" or "application/octet-stream", by extension.
std::string ContentTypeOf(std::string_view path);

// The body with every line break made CR LF and, when `dotStuff`, a second "."
// at the start of each line that starts with one.
std::string PrepareBodyText(std::string_view body, bool dotStuff);

// A "<key@domain>" identifier, the domain taken from the address `from` (else
// the machine's name); an empty key is replaced by a random one.
std::string MakeMessageId(std::string_view from, std::string_view key = {});

}  // namespace quillo
