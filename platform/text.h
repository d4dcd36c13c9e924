// Text helpers shared by every layer.
//
// Texts are UTF-8 std::strings throughout the program. Where the system's
// stored formats count characters in UTF-16 units (settings values, spool
// records, the log file), the conversions and cuts below do the counting.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillo {

// The size of the program's ordinary text buffers in UTF-16 units; a text
// holds at most kTextLimit characters.
inline constexpr std::size_t kTextBufferUnits = 120;
inline constexpr std::size_t kTextLimit = kTextBufferUnits - 1;

// UTF-8 <-> UTF-16. Malformed input bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Number of UTF-16 units the UTF-8 text takes.
std::size_t Utf16Length(std::string_view text);

// Cuts a UTF-8 text to at most `units` UTF-16 units without splitting a
// character (a surrogate pair that would be split is dropped whole).
std::string CutToUnits(std::string_view text, std::size_t units);

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutToBytes(std::string_view text, std::size_t bytes);

// Spaces only; tabs and other white space stay.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// The text with every control character written as an escape ("\r", "\n",
// "\t", "\x1b"; C1 controls as "\u009b"; bytes that are not UTF-8 as
// "\xff"), so that text from outside (a server's reply, an address, a file
// name) cannot move the cursor, clear a screen or forge a line wherever it is
// shown or logged.
std::string EscapeControls(std::string_view text);

// Equal without regard to ASCII case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);

// printf into a std::string; an empty result when the format fails.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace quillo
