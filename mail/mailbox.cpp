/*
 * Checks and splits email addresses. IsMailbox tests one address by its local part (a dot-atom or
 * a quoted string) and its domain. ParseRecipients cuts a recipients text with SplitItems, trims
 * each item, and lets ParseItem separate an optional display name from the address.
 * RecipientsProblem adds a full-domain rule on top of ParseRecipients, and RecipientText writes a
 * parsed item back out, quoting its name where needed.
 */
#include "mail/mailbox.h"

#include "platform/text.h"

namespace quillo {

namespace {

constexpr std::size_t kLabelLimit = 63;
constexpr std::string_view kAtomSymbols = "!#$%&'*+-/=?^_`{|}~";
// Characters that make a display name need quotation marks in a header.
constexpr std::string_view kNameSpecials = "()<>[]:;@\\,.\"";

bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Bytes of 0x80 and above count as atom characters, so UTF-8 local parts pass here; IsCleanUtf8
// checks their form separately.
bool IsAtomCharacter(unsigned char c) {
  return IsAsciiLetterOrDigit(c) || c >= 0x80 || kAtomSymbols.find(static_cast<char>(c)) != std::string_view::npos;
}

// Bytes of 0x80 and above must be whole UTF-8 characters, and none a C1 control.
bool IsCleanUtf8(std::string_view text) {
  // Each check compares a conversion's result with the input: text that EscapeControls or the
  // round trip through UTF-16 would change is refused.
  return EscapeControls(text) == text && Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

bool IsDotAtom(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '.') {
      // Reading text[i - 1] stays in range because a dot at index 0 was refused above. "anna.berg"
      // passes, while "anna..berg" fails here.
      if (text[i - 1] == '.') return false;
    } else if (!IsAtomCharacter(c)) {
      return false;
    }
  }
  return true;
}

// The length of a quoted string at the start of `text` (quotation marks
// included); 0 when it is not one. Inside: printable ASCII, spaces, UTF-8,
// and backslash pairs.
std::size_t QuotedLength(std::string_view text) {
  if (text.empty() || text.front() != '"') return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Example: for "a\"b"@x the backslash pair is skipped, and the closing mark at index 5 gives
    // 6, the index of the "@".
    if (c == '"') return i + 1;
    if (c < 0x20 || c == 0x7F) return 0;
    if (c == '\\') {
      if (++i == text.size()) return 0;
      const auto escaped = static_cast<unsigned char>(text[i]);
      if (escaped < 0x20 || escaped == 0x7F) return 0;
    }
  }
  return 0;
}

bool IsDomain(std::string_view domain) {
  if (domain.empty() || domain.size() > kDomainLimit) return false;
  // An address literal: inside the brackets only letters, digits, "." and ":" are checked, and
  // "[]" alone is refused by the size test.
  if (domain.front() == '[') {
    if (domain.size() < 3 || domain.back() != ']') return false;
    for (const char c : domain.substr(1, domain.size() - 2)) {
      const auto byte = static_cast<unsigned char>(c);
      if (!IsAsciiLetterOrDigit(byte) && byte != '.' && byte != ':') return false;
    }
    return true;
  }
  while (true) {
    const std::size_t dot = domain.find('.');
    const std::string_view label = domain.substr(0, dot);
    // A trailing dot ("example.org.") leaves an empty last label and is refused; a hyphen may not
    // open or close a label.
    if (label.empty() || label.size() > kLabelLimit || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label) {
      const auto byte = static_cast<unsigned char>(c);
      if (!IsAsciiLetterOrDigit(byte) && byte < 0x80 && byte != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    domain.remove_prefix(dot + 1);
  }
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The items of a recipients text: split at "," and ";" outside quotation
// marks and angle brackets.
std::vector<std::string_view> SplitItems(std::string_view text) {
  std::vector<std::string_view> items;
  bool quoted = false;
  bool bracket = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '<') {
      bracket = true;
    } else if (c == '>') {
      bracket = false;
    } else if ((c == ',' || c == ';') && !bracket) {
      items.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest after the last separator is always pushed, so an empty text or a trailing "," yields
  // an empty item, which ParseRecipients skips.
  items.push_back(text.substr(start));
  return items;
}

// The display name of "name <address>" without its quotation marks; false
// when it holds a control character, an angle bracket or a stray quotation mark.
bool ParseName(std::string_view text, std::string& name) {
  name.clear();
  text = TrimBlanks(text);
  if (!IsCleanUtf8(text)) return false;
  if (!text.empty() && text.front() == '"') {
    // The closing quotation mark must end the trimmed text, so "\"Anna\" Berg" is refused.
    if (QuotedLength(text) != text.size()) return false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] == '\\') ++i;
      name += text[i];
    }
    return true;
  }
  if (text.find_first_of("<>\"") != std::string_view::npos) return false;
  name = std::string(text);
  return true;
}

bool ParseItem(std::string_view item, Recipient& recipient) {
  recipient = {};
  // The last "<" outside a quoted name starts the address.
  std::size_t open = std::string_view::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < item.size(); ++i) {
    if (quoted && item[i] == '\\') {
      ++i;
    } else if (item[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && item[i] == '<') {
      open = i;
      break;
    }
  }
  if (open == std::string_view::npos) {
    if (!IsMailbox(item)) return false;
    recipient.address = std::string(item);
    return true;
  }
  if (item.back() != '>') return false;
  const std::string_view address = item.substr(open + 1, item.size() - open - 2);
  if (!IsMailbox(address) || !ParseName(item.substr(0, open), recipient.name)) return false;
  recipient.address = std::string(address);
  return true;
}

}  // namespace

bool IsMailbox(std::string_view address) {
  if (address.size() < 3 || address.size() > kMailboxLimit || address.front() == '-') return false;
  if (!IsCleanUtf8(address) || address.find_first_of("<>") != std::string_view::npos) return false;
  std::size_t at = QuotedLength(address);
  // A local part that opens with a quotation mark but has no valid closing one is refused rather
  // than searched for "@".
  if (at == 0 && address.front() == '"') return false;
  if (at == 0) at = address.find('@');
  // A quoted local part must be followed directly by "@". For a dot-atom the first "@" splits, and
  // any later "@" then fails IsDomain.
  if (at == std::string_view::npos || at >= address.size() || address[at] != '@') return false;
  const std::string_view local = address.substr(0, at);
  if (local.empty() || local.size() > kLocalPartLimit) return false;
  if (local.front() != '"' && !IsDotAtom(local)) return false;
  return IsDomain(address.substr(at + 1));
}

bool ParseRecipients(std::string_view text, std::vector<Recipient>& recipients, std::string& problem) {
  recipients.clear();
  problem.clear();
  for (const std::string_view raw : SplitItems(text)) {
    const std::string_view item = TrimBlanks(raw);
    if (item.empty()) continue;
    Recipient recipient;
    if (!ParseItem(item, recipient)) {
      problem = "not an email address: " + EscapeControls(item);
      // On failure the list is cleared, so a caller never sees the items parsed before the bad
      // one.
      recipients.clear();
      return false;
    }
    recipients.push_back(std::move(recipient));
  }
  if (recipients.empty()) {
    problem = "no recipient address";
    return false;
  }
  return true;
}

std::string RecipientsProblem(std::string_view text) {
  std::vector<Recipient> recipients;
  std::string problem;
  if (!ParseRecipients(text, recipients, problem)) return problem;
  for (const Recipient& recipient : recipients) {
    const std::string_view address = recipient.address;
    const std::string_view domain = address.substr(address.rfind('@') + 1);
    const std::size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || Utf16Length(domain.substr(dot + 1)) < 2) {
      return "no full domain (like example.org) in " + recipient.address;
    }
  }
  return std::string();
}

std::string RecipientText(const Recipient& recipient) {
  if (recipient.name.empty()) return recipient.address;
  if (recipient.name.find_first_of(kNameSpecials) == std::string::npos) {
    return recipient.name + " <" + recipient.address + ">";
  }
  std::string quoted = "\"";
  for (const char c : recipient.name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\" <" + recipient.address + ">";
}

std::string RecipientsText(const std::vector<Recipient>& recipients) {
  std::string text;
  for (const Recipient& recipient : recipients) {
    if (!text.empty()) text += ", ";
    text += RecipientText(recipient);
  }
  return text;
}

}  // namespace quillo
