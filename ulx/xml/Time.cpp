/*
 * Converts between local calendar fields and seconds through mktime and localtime_r, so the
 * process's time zone decides the result. On failure the output arguments stay untouched.
 */
#include "ulx/xml/Time.h"

#include <cerrno>
#include <climits>
#include <ctime>

bool CUlxTime::FromLocal(int year, int month, int day, int hour, int minute, int second,
                         CUlxTime& time)
{
    std::tm fields = {};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // Negative lets mktime work out whether daylight saving time applies.
    fields.tm_isdst = -1;
    // -1 is also the valid answer for one second before the epoch, so errno tells failure.
    errno = 0;
    const std::time_t seconds = std::mktime(&fields);
    if (seconds == static_cast<std::time_t>(-1) && errno != 0)
        return false;
    time = CUlxTime(static_cast<int64_t>(seconds));
    return true;
}

bool CUlxTime::ToLocal(int& year, int& month, int& day, int& hour, int& minute, int& second) const
{
    const std::time_t seconds = static_cast<std::time_t>(m_seconds);
    std::tm fields = {};
    // The year limit keeps the addition of 1900 below from overflowing int.
    if (!localtime_r(&seconds, &fields) || fields.tm_year > INT_MAX - 1900)
        return false;
    year = fields.tm_year + 1900;
    month = fields.tm_mon + 1;
    day = fields.tm_mday;
    hour = fields.tm_hour;
    minute = fields.tm_min;
    second = fields.tm_sec;
    return true;
}
