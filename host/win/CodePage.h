#pragma once
// The system's "ANSI code page", Windows-1252, in both directions. A character the code
// page cannot represent becomes '?'. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the
// control characters of the same value, as Windows does. Every UTF-16 unit becomes exactly
// one byte and back, so lengths and indices carry over unchanged; each half of a surrogate
// pair, and every C1 control other than those five, becomes '?'.
#include <string>
#include <string_view>

namespace win
{

constexpr unsigned CP_ACP = 0;
constexpr unsigned CP_1252 = 1252;

char16_t AnsiToWideChar(unsigned char byte);
// The byte for c, or '?' when Windows-1252 has no such character.
unsigned char WideToAnsiChar(char16_t c);

// Windows-style conversions. A source length of -1 means 0-terminated, and then the
// terminator is converted and counted too. With a destination size of 0 the functions
// answer the size needed; otherwise they answer the number of units written, or 0 when the
// destination is too small (then nothing is written). A source length of 0 or below -1, a
// null source, or a code page other than CP_ACP and CP_1252 answers 0.
int MultiByteToWideChar(unsigned codePage, const char* src, int srcLength, char16_t* dst,
                        int dstSize);
int WideCharToMultiByte(unsigned codePage, const char16_t* src, int srcLength, char* dst,
                        int dstSize);

std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);

} // namespace win
