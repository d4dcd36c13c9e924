// What an email address is, once for every way in: the address entry, the
// command line, the spool, group files and the reply address.
//
// A recipients text is a list of items separated by "," or ";"; an item is
// a plain address ("anna@example.org") or a name and an address
// ("Anna Berg <anna@example.org>", "\"Berg, Anna\" <anna@example.org>").
// The envelope (RCPT TO, sendmail's arguments) gets the address alone, the
// To header the whole item.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillo {

inline constexpr std::size_t kLocalPartLimit = 64;   // RFC 5321 4.5.3.1.1
inline constexpr std::size_t kDomainLimit = 253;     // a DNS name in text form
inline constexpr std::size_t kMailboxLimit = 254;    // the path of 256 without its "<" and ">"

// One RFC 5321 mailbox: a dot-atom or quoted local part, "@", and a domain of
// dot-separated labels or an address literal "[...]". Never a "<", ">",
// space outside the quoted local part, control character or leading "-",
// so it can stand in an SMTP command or on sendmail's command line.
// Bytes of 0x80 and above pass as letters (UTF-8 addresses).
bool IsMailbox(std::string_view address);

struct Recipient {
  std::string address;  // the mailbox, for the envelope
  std::string name;     // the display name without quotation marks; may be empty
};

// Splits and checks a recipients text. False with `problem` naming the
// offending part when an item is not a plain address or a name with an
// address in angle brackets, or when its address is not a mailbox. Empty
// items ("a@x.org,") are skipped; a text with no item at all is refused.
bool ParseRecipients(std::string_view text, std::vector<Recipient>& recipients, std::string& problem);

// The rule for addresses a person enters (main window, `mail`, `send`):
// ParseRecipients, and every domain holds a "." followed by at least two
// characters. Empty when the text passes, else what is wrong with it.
std::string RecipientsProblem(std::string_view text);

// "name <address>" with the name quoted where RFC 5322 needs it, or the
// address alone; the name is not encoded (see the composer for that).
std::string RecipientText(const Recipient& recipient);

// The recipients text of a parsed list, ", " between items.
std::string RecipientsText(const std::vector<Recipient>& recipients);

}  // namespace quillo
