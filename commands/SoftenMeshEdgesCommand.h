#pragma once
// The command SoftenMeshEdges: softens the picked mesh objects in place with one amount the
// user enters, without chamfer and with auto-align at 1e-10, whatever the objects' own
// settings say. Each softened mesh replaces its object as soon as it is done.
//
// Results: 0 when every picked mesh was softened and replaced; 1 when the pick or the
// amount prompt was cancelled (nothing changed); 3 when a picked object has no mesh any more
// or the document refused a replacement (at once: meshes replaced before stay replaced, the
// rest are left, the views are not regenerated), or when a mesh could not be softened (that
// mesh is left as it is, the others are still softened). Each failure is named on the
// command line.
#include "host/vexa/Command.h"

class CSoftenMeshEdgesCommand : public CVexaCommand
{
public:
    // F109447E-BB46-40AF-9F69-0FAD247945DB
    static constexpr QX_UUID Id = {
        0xF109447E, 0xBB46, 0x40AF, {0x9F, 0x69, 0x0F, 0xAD, 0x24, 0x79, 0x45, 0xDB}};

    CSoftenMeshEdgesCommand() : CVexaCommand(0, 1, nullptr, 0) {}
    ~CSoftenMeshEdgesCommand() override = default;
    QX_UUID CommandUUID() const override { return Id; }
    const char16_t* CommandName() const override { return u"SoftenMeshEdges"; }
    int RunCommand(const CVexaCommandContext& context) override;
};
