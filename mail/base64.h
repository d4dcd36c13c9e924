// Base64 (RFC 4648, "=" padding) and its line output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillo {

class ByteSink;

std::string Base64Encode(std::string_view bytes);

// Input bytes per 76-character line.
inline constexpr std::size_t kBase64LineInput = 57;

// Encodes `bytes` as lines of at most 76 characters, each ending in CR LF and
// written on its own; no input writes one line holding CR LF alone. The result
// of the first failing line, else 0.
int SendBase64(ByteSink& sink, std::string_view bytes);

}  // namespace quillo
