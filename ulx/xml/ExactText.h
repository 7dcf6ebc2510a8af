#pragma once
// Assigns count characters to a string with room for exactly them. Read documents hold
// many short names and values: sizing them exactly instead of with the string's growth
// margin keeps a tree several times smaller and its text close together.
#include "ulx/text/String.h"

#include <cstring>
#include <new>

inline void AssignExactText(CUlxString& target, const char16_t* text, int count)
{
    if (count <= 0)
    {
        target.Empty();
        return;
    }
    if (text >= target.Text() && text < target.Text() + target.Capacity())
    {
        // A piece of the string itself: its buffer may move while it grows.
        target.Assign(text, count);
        return;
    }
    char16_t* buffer = target.GetBufferExact(count);
    if (!buffer)
        throw std::bad_alloc();
    std::memcpy(buffer, text, sizeof(char16_t) * static_cast<size_t>(count));
    buffer[count] = 0;
    target.InvalidateLength();
}
