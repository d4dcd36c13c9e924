// The stored SMTP password: its UTF-8 text (at most 119 bytes) encrypted with
// RC4 under a 40-bit key, the first 5 bytes of the MD5 of a passphrase
// followed by 11 zero bytes. The binary value "_SMTPPassword" in section
// "Email" has the length of the text.
#pragma once

#include <string>
#include <string_view>

namespace quillo {

inline constexpr std::size_t kPasswordByteLimit = 119;

// RC4 of `data` under `key` (encrypting and decrypting are the same).
std::string Rc4(std::string_view key, std::string_view data);

// The 16-byte RC4 key of a passphrase.
std::string PasswordKey(std::string_view passphrase);

// The passphrase in use: the "SMTPPassphrase" setting, or its default.
std::string PasswordPassphrase();

// Reads the protected value (user hive, then machine hive); an old store's
// plain "SMTPPassword" text is read when there is none. False when neither exists.
bool GetSmtpPassword(std::string& password);

// Writes the protected value to the machine hive and the user hive and removes
// any plain "SMTPPassword" text left from an old store.
void SetSmtpPassword(std::string_view password);

}  // namespace quillo
