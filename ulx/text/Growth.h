#pragma once
// The growth rule that the string and the byte array share: a request for n units becomes
// 32 below 32, 4n up to 100,000 and n + 10,000 beyond, so that growing by appends
// reallocates rarely while large buffers do not quadruple.

inline long long GrownCapacity(long long n)
{
    if (n < 32)
        return 32;
    if (n <= 100000)
        return 4 * n;
    return n + 10000;
}
