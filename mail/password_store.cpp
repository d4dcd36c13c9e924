/*
 * Keeps the SMTP password in the registry as a binary value ciphered by Rc4, with a key that
 * PasswordKey derives from an MD5 hash of the passphrase setting or its default. SetSmtpPassword
 * writes that value to both hives and deletes the plain-text value. GetSmtpPassword reads the
 * ciphered value first, current user before local machine, and otherwise falls back to the
 * plain-text value. Reading gives the stored password back only while the passphrase is the one
 * used for writing.
 */
#include "mail/password_store.h"

#include <array>

#include "mail/email_setting_names.h"
#include "platform/net/openssl_library.h"
#include "platform/registry.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace quillo {

namespace {

constexpr std::size_t kKeyBytes = 5;   // 40 bits of the hash
constexpr std::size_t kKeyLength = 16; // padded with zero bytes

std::string ProtectedValueName() { return Format(settings::kProtectedValueFormat, settings::kSmtpPassword); }

}  // namespace

// Rc4 both ciphers and deciphers: it XORs the data with a keystream that depends only on the key,
// so a second call with the same key gives the data back.
std::string Rc4(std::string_view key, std::string_view data) {
  std::array<unsigned char, 256> state;
  for (int i = 0; i < 256; ++i) state[i] = static_cast<unsigned char>(i);
  if (!key.empty()) {
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
      j = (j + state[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
      std::swap(state[i], state[j]);
    }
  }
  std::string out(data);
  unsigned i = 0;
  unsigned j = 0;
  for (char& byte : out) {
    i = (i + 1) & 0xFF;
    j = (j + state[i]) & 0xFF;
    std::swap(state[i], state[j]);
    byte = static_cast<char>(static_cast<unsigned char>(byte) ^ state[(state[i] + state[j]) & 0xFF]);
  }
  return out;
}

std::string PasswordKey(std::string_view passphrase) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  std::string key(kKeyLength, '\0');
  std::string error;
  // When OpenSSL does not load or the digest fails, the key stays sixteen zero bytes and ciphering
  // goes on with it.
  if (LoadOpenSsl(error) &&
      EVP_Digest(passphrase.data(), passphrase.size(), digest, &length, EVP_md5(), nullptr) == 1 &&
      length >= kKeyBytes) {
    key.replace(0, kKeyBytes, reinterpret_cast<const char*>(digest), kKeyBytes);
  }
  return key;
}

std::string PasswordPassphrase() {
  const std::string passphrase = GetSetting(settings::kEmail, settings::kSmtpPassphrase);
  return passphrase.empty() ? settings::kSmtpPassphraseDefault : passphrase;
}

bool GetSmtpPassword(std::string& password) {
  password.clear();
  Registry* registry = Registry::Default();
  if (!registry) return false;
  const std::string key = SectionKey(settings::kEmail);
  const std::string name = ProtectedValueName();
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    const auto value = registry->QueryValue(hive, key, name);
    if (!value || value->type != ValueType::Binary) continue;
    const std::string plain = Rc4(PasswordKey(PasswordPassphrase()), value->data);
    // The deciphered bytes are cut to the limit, passed through the UTF-16 round trip, and cut to
    // kPasswordByteLimit bytes once more after the conversion.
    password = CutToBytes(Utf16ToUtf8(Utf8ToUtf16(plain.substr(0, kPasswordByteLimit))), kPasswordByteLimit);
    return true;
  }
  std::string plain;
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    if (GetString(hive, key, settings::kSmtpPassword, "", plain)) {
      password = plain;
      return true;
    }
  }
  return false;
}

void SetSmtpPassword(std::string_view password) {
  Registry* registry = Registry::Default();
  if (!registry) return;
  const std::string key = SectionKey(settings::kEmail);
  const std::string stored = Rc4(PasswordKey(PasswordPassphrase()), CutToBytes(password, kPasswordByteLimit));
  // The value is written to both hives, so a read from either finds the ciphered value before any
  // plain-text one.
  for (const Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
    registry->SetValue(hive, key, ProtectedValueName(), RegistryValue{ValueType::Binary, stored});
    registry->DeleteValue(hive, key, settings::kSmtpPassword);
  }
}

}  // namespace quillo
