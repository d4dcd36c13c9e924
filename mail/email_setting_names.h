// Values of section "Email" added to the store's list, with their defaults.
#pragma once

namespace quillo::settings {

// "auto", "starttls", "tls" or "none" (SmtpSecurity).
inline constexpr const char* kSmtpSecurity = "SMTPSecurity";
// A PEM file of extra CA certificates trusted for the SMTP server.
inline constexpr const char* kSmtpCaFile = "SMTPCAFile";
// The passphrase the stored password is protected with.
inline constexpr const char* kSmtpPassphrase = "SMTPPassphrase";
inline constexpr const char* kSmtpPassphraseDefault = "wqpzrtbmsl";
// "gsm" (GSM 06.10 WAV, the default), "mp3" or "opus": how recordings are sent.
inline constexpr const char* kAttachmentFormat = "AttachmentFormat";
// The protected password: binary, "_%s" of "SMTPPassword".
inline constexpr const char* kProtectedValueFormat = "_%s";

}  // namespace quillo::settings
