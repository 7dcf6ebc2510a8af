#pragma once
// The render kit's variant: one value of the kinds the render kit exchanges with plug-ins,
// tagged with a type code, plus the varies state that a control shows when the selected
// objects disagree. An empty variant (type 0) converts to false, 0 and 0.0.
#include "host/mox/Color.h"
#include "host/quxel/Point.h"
#include "host/quxel/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class CVxMoxVariant
{
public:
    // Type codes as the render kit answers them from Type(); stored files never hold them.
    enum Types : int
    {
        vt_null = 0,
        vt_bool = 1,
        vt_integer = 2,
        vt_float = 3,
        vt_double = 4,
        vt_color = 5,
        vt_2d_vector = 6,
        vt_3d_vector = 7,
        vt_string = 8,
        vt_pointer = 9, // an address of the host process: meaningless outside it
        vt_uuid = 10,
        vt_matrix = 11,
        vt_time = 12, // a 64-bit integer
        vt_buffer = 13,
        vt_4d_point = 14,
    };

    CVxMoxVariant() = default;
    CVxMoxVariant(bool value);
    CVxMoxVariant(int value);
    CVxMoxVariant(float value);
    CVxMoxVariant(double value);
    CVxMoxVariant(int64_t time);
    CVxMoxVariant(const char16_t* text);
    // Any other pointer would silently become a bool.
    CVxMoxVariant(const void*) = delete;
    CVxMoxVariant(const CVxMoxVariant&) = default;
    CVxMoxVariant(CVxMoxVariant&&) noexcept = default;
    virtual ~CVxMoxVariant() = default;

    // Every assignment of a value ends the varies state; assigning a variant copies it.
    CVxMoxVariant& operator=(const CVxMoxVariant&) = default;
    CVxMoxVariant& operator=(CVxMoxVariant&&) noexcept = default;
    CVxMoxVariant& operator=(bool value);
    CVxMoxVariant& operator=(int value);
    CVxMoxVariant& operator=(float value);
    CVxMoxVariant& operator=(double value);
    CVxMoxVariant& operator=(const char16_t* text); // null is the empty text
    CVxMoxVariant& operator=(const void*) = delete;
    CVxMoxVariant& operator=(const QX_UUID& value);
    CVxMoxVariant& operator=(const QX_2dVector& value);
    CVxMoxVariant& operator=(const QX_3dVector& value);
    CVxMoxVariant& operator=(const QX_4dPoint& value);
    CVxMoxVariant& operator=(const QX_Color& value);
    CVxMoxVariant& operator=(const CVxMoxColor& value);
    CVxMoxVariant& operator=(const QX_Xform& value);
    CVxMoxVariant& operator=(int64_t time);

    // A copy of size bytes (none when bytes is null) as a buffer value.
    void SetValue(const void* bytes, size_t size);
    void SetPointer(void* pointer);
    void SetNull();

    int Type() const { return static_cast<int>(m_value.index()); }
    bool IsNull() const { return Type() == vt_null; }

    // The varies state keeps the value that was there; Type() still reports it.
    bool Varies() const { return m_varies; }
    void SetVaries(bool varies = true) { m_varies = varies; }

    // Conversions never fail. Numbers convert into each other (out-of-range values clamp,
    // NaN gives 0); a text is read as "true", "false" or a leading decimal number; vectors
    // widen with zeros and narrow by dropping components; everything else gives false, 0,
    // zeros, the nil identifier, the zero matrix or an empty buffer.
    bool AsBool() const;
    int AsInteger() const;
    float AsFloat() const;
    double AsDouble() const;
    // The text of a text value; numbers, identifiers and vectors are formatted (numbers in
    // the shortest form that reads back exactly, components separated by commas); other
    // kinds give the empty text. The pointer lives until the variant changes.
    const char16_t* AsString() const;
    QX_UUID AsUuid() const;
    QX_2dVector AsVector2d() const;
    QX_3dVector AsVector3d() const;
    QX_4dPoint AsPoint4d() const;
    CVxMoxColor AsColor() const;
    QX_Xform AsXform() const;
    int64_t AsTime() const;
    // The bytes of a buffer value (null and 0 for any other kind, or an empty buffer).
    const void* AsBuffer(size_t& size) const;
    void* AsPointer() const;

    // The truth a check box shows: ifVaries while the variant varies, false when it is
    // empty; otherwise the value's own truth: any kind through AsBool() when convert is
    // true, only a bool value when it is false.
    bool AsSmartBool(bool ifVaries, bool convert) const;

    // Equal when type and value are the same; the varies state is not compared.
    bool operator==(const CVxMoxVariant& other) const { return m_value == other.m_value; }
    bool operator!=(const CVxMoxVariant& other) const { return !(*this == other); }

private:
    // The alternatives in type-code order, so that the index is the code.
    using Value = std::variant<std::monostate, bool, int, float, double, CVxMoxColor, QX_2dVector,
                               QX_3dVector, std::u16string, void*, QX_UUID, QX_Xform, int64_t,
                               std::vector<unsigned char>, QX_4dPoint>;

    template <class T> CVxMoxVariant& Assign(T&& value);

    Value m_value;
    bool m_varies = false;
    mutable std::u16string m_text; // formatted text of a value that is not a text
};
