/*
 * Encodes bytes as base64 text. SendBase64 writes an input to a ByteSink as separate CR LF-ended
 * lines, each made from at most 57 input bytes.
 */
#include "mail/base64.h"

#include "mail/byte_sink.h"

namespace quillo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters per started group of three bytes: 5 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // One leftover byte yields two characters and "=="; two leftover bytes yield three characters
    // and "=".
    const unsigned group = (byte(i) << 16) | (left == 2 ? byte(i + 1) << 8 : 0);
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

int SendBase64(ByteSink& sink, std::string_view bytes) {
  std::size_t pos = 0;
  // The do-while writes once even for empty input. 120 bytes go as pieces of 57, 57 and 6 bytes,
  // giving lines of 76, 76 and 8 characters.
  do {
    const std::string_view piece = bytes.substr(pos, kBase64LineInput);
    pos += piece.size();
    const int result = sink.Write(Base64Encode(piece) + "\r\n", SendBudget::kCommand);
    if (result != 0) return result;
  } while (pos < bytes.size());
  return 0;
}

}  // namespace quillo
