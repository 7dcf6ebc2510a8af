#pragma once
// UTF-8 for what the stand-in exchanges with byte-oriented parts of this system: file names,
// standard error, fonts, the X display. Lone surrogates and malformed bytes become U+FFFD.
#include <string>
#include <string_view>

namespace win
{

std::string ToUtf8(std::u16string_view text);
// Overlong forms, encoded surrogates and values past U+10FFFF are each one U+FFFD; a lead
// byte whose sequence is cut short is one U+FFFD, and the bytes after it are read again.
std::u16string FromUtf8(std::string_view bytes);

} // namespace win
