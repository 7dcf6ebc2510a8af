#pragma once
// The geometry library's marker for a number that was never set, used where a limit or a
// value may be absent (a number prompt's upper limit, say).
inline constexpr double QX_UNSET_VALUE = -1.23432101234321e+308;

inline bool QX_IsUnset(double value)
{
    return value == QX_UNSET_VALUE;
}
