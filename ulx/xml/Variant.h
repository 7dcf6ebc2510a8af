#pragma once
// The value of every XML property: a number, vector, matrix, colour, identifier, time, byte
// buffer, bool or string, with one text form per type.
//
// Values read from XML are strings marked type-pending. The first typed read of a pending
// string settles it for good: the text is converted in place to the asked type (so a
// pending "3.5" read with AsInteger() becomes the integer 3, and AsDouble() then answers
// 3.0). A value that is not pending is never changed by a read, except that AsVector3d()
// of a vector2d and AsPoint4d() of a vector2d or vector3d zero the missing components in
// place. Copying takes the type, the value and the pending mark as they are and settles
// neither side.
//
// Text forms (AsString): integer "%d", float "%.4f", double "%.15g", bool "true"/"false",
// vectors, points, colours and matrices their components as "%.15g" joined by commas,
// identifiers 36 upper-case hexadecimal characters with hyphens, times
// "%04u.%02u.%02u_%02u:%02u:%02u" in local time, buffers "base64:" and their bytes in
// base64 without line breaks.
//
// Conversions never fail; they fall back to 0, false, zeros, the nil identifier, an empty
// buffer or an empty text. The vector and matrix reads answer the variant's own components
// or a shared block of zeros, which the caller copies at once and never writes through.
#include "host/win/Uuid.h"
#include "ulx/text/String.h"
#include "ulx/xml/Buffer.h"
#include "ulx/xml/Color.h"
#include "ulx/xml/FixAlloc.h"
#include "ulx/xml/Time.h"

#include <cstdint>

class CUlxVariant : public CUlxFixAlloc
{
public:
    // Internal codes; documents store type names, never these numbers.
    enum class ValueType : int
    {
        Integer = 6,
        Float = 16,
        Double = 17,
        Vector3d = 19,
        String = 20,
        Bool = 21,
        Matrix = 22,
        Vector2d = 24,
        Color = 25,
        Uuid = 26,
        Time = 27,
        Buffer = 28,
        Point4d = 29,
    };

    CUlxVariant();
    CUlxVariant(const CUlxString& text);
    CUlxVariant(const char16_t* text);
    CUlxVariant(const CUlxVariant& other);
    CUlxVariant& operator=(const CUlxVariant& other);
    virtual ~CUlxVariant();

    void SetValue(int value);
    void SetValue(float value);
    void SetValue(double value);
    void SetValue(bool value);
    void SetValue(const CUlxString& value);
    void SetValue(const char16_t* value);
    // Narrow text would silently become a bool; use CUlxString(text) to convert it.
    void SetValue(const char* value) = delete;
    // 2: vector2d, 3: vector3d, 4: point4d, 16: matrix (row by row). Any other count only
    // drops the buffer and the pending mark.
    void SetValue(const double* values, int count);
    void SetValue(const CUlxColor& value);
    void SetValue(const win::UUID& value);
    void SetValue(CUlxTime value);
    // The bytes are shared with value, not copied.
    void SetValue(const CUlxBuffer& value);
    // A string of count characters marked type-pending, as the XML reader makes them.
    void SetPendingText(const char16_t* text, int count);

    ValueType Type() const { return m_type; }
    void SetTypePending(bool pending) { m_pending = pending; }
    bool TypePending() const { return m_pending; }

    int AsInteger();
    float AsFloat();
    double AsDouble();
    bool AsBool();
    // What the conversion of the same name answers for a copy of this value, without
    // settling this one: a value read from XML keeps its text, so that the document is
    // written back as it was read, and a reader asks without copying the text first.
    int IntegerValue() const;
    float FloatValue() const;
    double DoubleValue() const;
    bool BoolValue() const;
    // The text of a string value as AsString() answers it, without settling; null for a
    // value of any other type.
    const CUlxString* StringText() const { return m_type == ValueType::String ? &m_text : nullptr; }
    // The text form, kept in the variant until its next change or text request.
    const CUlxString& AsString();
    const double* AsVector2d();
    const double* AsVector3d();
    const double* AsPoint4d();
    const double* AsMatrix();
    CUlxColor AsColor();
    win::UUID AsUuid();
    CUlxTime AsTime();
    // The variant's own buffer; copy it to share the bytes.
    const CUlxBuffer& AsBuffer();

private:
    void Settle(ValueType target);
    // Drops the buffer and the pending mark and takes the type.
    void Reset(ValueType type);
    // The count components of the vector kind target: parsed from text, the variant's own
    // or another kind's, or the shared zeros.
    const double* NumbersAs(ValueType target, int count);
    void SetNumbers(ValueType type, const double* values, int count);
    // Reads count comma-separated numbers from the text; missing ones read as 0.
    void ParseNumbers(int count);
    const CUlxString& FormatNumbers(int count);

    ValueType m_type = ValueType::String;
    bool m_pending = false;
    CUlxString m_text;
    // Room for count (2, 3, 4 or 16) components: the payload, or for a matrix its block.
    double* Numbers(int count);

    // Up to four components inline; the sixteen of a matrix live in a block of their own,
    // made on first use, so that the many variants of a document stay small.
    union Payload
    {
        int32_t integer;
        float real32;
        double real64;
        bool boolean;
        double numbers[4];
        win::UUID uuid;
        int64_t time;
    } m_payload = {};
    double* m_matrix = nullptr;
    CUlxBuffer m_buffer;
};
