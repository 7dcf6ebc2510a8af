#pragma once
// A point in time as a signed 64-bit count of seconds since 1970-01-01 00:00:00 UTC, with
// the conversions from and to local time that the variant's time text needs.
#include <cstdint>

class CUlxTime
{
public:
    CUlxTime() = default;
    explicit CUlxTime(int64_t seconds) : m_seconds(seconds) {}

    int64_t Seconds() const { return m_seconds; }

    // Local calendar fields (month 1..12, day 1..31) to a time, the daylight-saving state
    // left to the system. Answers false when the system cannot convert them.
    static bool FromLocal(int year, int month, int day, int hour, int minute, int second,
                          CUlxTime& time);
    // The local calendar fields of this time; false when local time cannot be computed.
    bool ToLocal(int& year, int& month, int& day, int& hour, int& minute, int& second) const;

    friend bool operator==(const CUlxTime&, const CUlxTime&) = default;

private:
    int64_t m_seconds = 0;
};
