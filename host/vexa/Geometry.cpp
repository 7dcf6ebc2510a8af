/*
 * Defines the class records of the geometry kinds and the ClassId() overrides that return them.
 * Each record names its base class by string, so CVexaPointGeometry leads to CVexaGeometry and
 * from there to QX_Object.
 */
#include "host/vexa/Geometry.h"

// The class is abstract, since ObjectType() is pure virtual, so its create and copy functions are
// null.
const QX_ClassId CVexaGeometry::ClassRecord(
    "CVexaGeometry", "QX_Object",
    {0x6F1A9C52, 0x0E3B, 0x4D7A, {0xB2, 0x45, 0x8C, 0x19, 0x3E, 0x6D, 0xA0, 0x71}}, nullptr,
    nullptr);

const QX_ClassId CVexaPointGeometry::ClassRecord(
    "CVexaPointGeometry", "CVexaGeometry",
    {0x1B7E4D93, 0x5C26, 0x4A0F, {0x93, 0x7C, 0x2E, 0xB5, 0x61, 0x0A, 0xD8, 0x4F}},
    QX_CreateObject<CVexaPointGeometry>, QX_CopyObject<CVexaPointGeometry>);

const QX_ClassId CVexaCurveGeometry::ClassRecord(
    "CVexaCurveGeometry", "CVexaGeometry",
    {0xA4C3F817, 0x92D0, 0x4E5B, {0x81, 0x3A, 0x5F, 0x07, 0xC9, 0x2B, 0x6E, 0x14}},
    QX_CreateObject<CVexaCurveGeometry>, QX_CopyObject<CVexaCurveGeometry>);

const QX_ClassId CVexaMeshGeometry::ClassRecord(
    "CVexaMeshGeometry", "CVexaGeometry",
    {0x58E2B0C6, 0xD13F, 0x4C84, {0xA9, 0x0E, 0x74, 0xD2, 0x3B, 0x98, 0x15, 0xC7}},
    QX_CreateObject<CVexaMeshGeometry>, QX_CopyObject<CVexaMeshGeometry>);

// The default for kinds with nothing to draw leaves both lists untouched;
// CVexaObject::CreateMeshes goes by the empty lists, not by the false result.
bool CVexaGeometry::MakeRenderMeshes(const QX_MeshParameters&,
                                     std::vector<std::unique_ptr<QX_Mesh>>&,
                                     std::vector<std::string>&) const
{
    return false;
}

const QX_ClassId* CVexaGeometry::ClassId() const
{
    return &ClassRecord;
}

const QX_ClassId* CVexaPointGeometry::ClassId() const
{
    return &ClassRecord;
}

const QX_ClassId* CVexaCurveGeometry::ClassId() const
{
    return &ClassRecord;
}

const QX_ClassId* CVexaMeshGeometry::ClassId() const
{
    return &ClassRecord;
}
