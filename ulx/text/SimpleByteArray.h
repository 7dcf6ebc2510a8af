#pragma once
// A growable byte array on the geometry library's allocator. The storage is always one
// byte longer than the capacity, so a caller may terminate the bytes in use.
//
// Reserve(n, false) first raises n (below 32: 32; up to 100,000: 4n; above: n + 10,000).
// A new array has capacity 100, so appending 120 bytes to it grows the capacity to 480.
// When the allocator gives no memory the array stays as it was: Reserve answers the old
// capacity and Append answers false.
class CUlxSimpleByteArray
{
public:
    CUlxSimpleByteArray();
    CUlxSimpleByteArray(const CUlxSimpleByteArray&) = delete;
    CUlxSimpleByteArray& operator=(const CUlxSimpleByteArray&) = delete;
    virtual ~CUlxSimpleByteArray();

    // Answers the capacity after the call.
    int Reserve(int n, bool exact);
    bool Append(const void* bytes, int n);
    // Forgets the bytes in use and keeps the storage.
    void Empty() { m_count = 0; }

    unsigned char* Data() { return m_data; }
    const unsigned char* Data() const { return m_data; }
    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }

private:
    unsigned char* m_data = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};
