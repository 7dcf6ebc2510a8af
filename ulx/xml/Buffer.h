#pragma once
// A byte buffer shared by reference count: copying a CUlxBuffer shares its bytes instead of
// copying them, and the bytes go when the last copy goes. Variants holding buffers copy
// this way, so a large buffer read from a document exists once however often its value is
// copied. Changing the bytes through one copy changes them for all.
//
// A default-constructed buffer has no storage: Size() 0, Data() null.

class CUlxBuffer
{
public:
    CUlxBuffer() = default;
    // A new buffer holding a copy of count bytes (none when count <= 0).
    CUlxBuffer(const unsigned char* bytes, int count);
    CUlxBuffer(const CUlxBuffer& other);
    CUlxBuffer& operator=(const CUlxBuffer& other);
    ~CUlxBuffer();

    const unsigned char* Data() const;
    unsigned char* Data();
    int Size() const;
    // A different size drops the old bytes and allocates the new size uninitialised (no
    // storage for 0); the same size keeps the bytes. Every sharer sees the change.
    void Resize(int size);
    // Number of CUlxBuffer objects sharing these bytes; 0 for a buffer without storage.
    int RefCount() const;
    // Stops sharing: this buffer becomes empty, the others keep the bytes.
    void Release();

    bool SameBytes(const CUlxBuffer& other) const;

private:
    struct Body;
    Body* m_body = nullptr;
};
