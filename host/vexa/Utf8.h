#pragma once
// UTF-8 for what the host writes to and reads from byte streams (terminal, messages). Lone
// surrogates and malformed bytes become U+FFFD: these texts are for people, not for storage.
#include <string>
#include <string_view>

namespace vexa
{

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

} // namespace vexa
