#pragma once
// The command ExtractSoftenedEdgeMesh: adds what render-time softening shows for one picked
// surface, brep or mesh as a new mesh object: the object's render meshes joined, softened
// with the object's own settings (whether or not "on" is set), unwelded when "unweld" is
// set, and made of triangles. The picked object stays as it is.
//
// Results: 0 when the mesh object was added; 1 when the pick was cancelled; 3 when the
// object has no render meshes and cannot make any, they could not be softened, or the
// document refused the new object (the document stays unchanged; the reason is named on
// the command line).
#include "host/vexa/Command.h"

class CExtractDisplacedMeshes : public CVexaCommand
{
public:
    // 6329FE1B-BD57-46DB-9B9A-AC4565E28F03
    static constexpr QX_UUID Id = {
        0x6329FE1B, 0xBD57, 0x46DB, {0x9B, 0x9A, 0xAC, 0x45, 0x65, 0xE2, 0x8F, 0x03}};

    CExtractDisplacedMeshes() : CVexaCommand(0, 1, nullptr, 0) {}
    ~CExtractDisplacedMeshes() override = default;
    QX_UUID CommandUUID() const override { return Id; }
    const char16_t* CommandName() const override { return u"ExtractSoftenedEdgeMesh"; }
    int RunCommand(const CVexaCommandContext& context) override;
};
