#pragma once
// Lets test failures show wide strings as text instead of object bytes.
#include "host/quxel/String.h"

#include <ostream>

inline void PrintTo(const QX_wString& s, std::ostream* os)
{
    *os << '"';
    for (char16_t c : s.View())
    {
        if (c >= 0x20 && c < 0x7F)
            *os << static_cast<char>(c);
        else
            *os << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec;
    }
    *os << '"';
}
