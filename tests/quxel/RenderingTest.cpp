/*
 * Checks how mapping references compare and are looked up, which values of a texture mapping enter
 * its CRC, and how mesh parameters and materials behave at their defaults. The two table tests
 * copy a base value, apply one change through a stored function and compare the result with the
 * base, so a failing case points to a single difference.
 */
#include "host/quxel/Rendering.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

constexpr QX_UUID kRenderer = {0x10000001, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr QX_UUID kOtherRenderer = {0x10000002, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr QX_UUID kMappingA = {0x20000001, 2, 2, {2, 2, 2, 2, 2, 2, 2, 2}};
constexpr QX_UUID kMappingB = {0x20000002, 2, 2, {2, 2, 2, 2, 2, 2, 2, 2}};

// Reduces a comparison result to -1, 0 or 1, so that two results can be matched by direction
// whatever their size. For 7 it gives 1 - 0 = 1, for -7 it gives 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(MappingRef, CompareIsZeroOnlyForEqualReferences)
{
    QX_MappingRef base(kRenderer);
    base.AddMappingChannel(1, kMappingA);
    base.AddMappingChannel(2, kMappingB);

    const struct
    {
        const char* what;
        std::function<void(QX_MappingRef&)> change;
        bool equal;
    } cases[] = {
        {"unchanged", [](QX_MappingRef&) {}, true},
        {"same mapping set again", [](QX_MappingRef& r) { r.ChangeMappingChannel(1, kMappingA); },
         true},
        {"other plug-in", [](QX_MappingRef& r) { r.SetPlugInId(kOtherRenderer); }, false},
        {"other mapping on a channel",
         [](QX_MappingRef& r) { r.ChangeMappingChannel(2, kMappingA); }, false},
        {"extra channel", [](QX_MappingRef& r) { r.AddMappingChannel(3, kMappingA); }, false},
        {"no channels", [](QX_MappingRef& r) { r.RemoveMappingChannels(); }, false},
        {"channels in another order",
         [](QX_MappingRef& r)
         {
             // The same two channels with the same mappings, only added in reverse. Compare goes
             // by position, so this counts as a different reference.
             r.RemoveMappingChannels();
             r.AddMappingChannel(2, kMappingB);
             r.AddMappingChannel(1, kMappingA);
         },
         false},
    };
    for (const auto& c : cases)
    {
        QX_MappingRef changed = base;
        c.change(changed);
        EXPECT_EQ(base.Compare(changed) == 0, c.equal) << c.what;
        // Swapping the operands must flip the sign, or sorting by Compare would be unreliable.
        // Equal references give 0 on both sides.
        EXPECT_EQ(Sign(base.Compare(changed)), -Sign(changed.Compare(base)))
            << c.what << ": the order must be consistent both ways";
    }
}

TEST(MappingRef, ChannelLookup)
{
    QX_MappingRef ref(kRenderer);
    EXPECT_EQ(ref.MappingChannel(1), nullptr);
    // Changing a channel never adds it; a missing number is reported with false.
    EXPECT_FALSE(ref.ChangeMappingChannel(1, kMappingA));
    // The only entry has number 4 but sits at the first position, so the lookups below show that
    // channels are found by number and not by index.
    ref.AddMappingChannel(4, kMappingB);
    ASSERT_NE(ref.MappingChannel(4), nullptr);
    EXPECT_EQ(ref.MappingChannel(4)->mappingId, kMappingB);
    EXPECT_EQ(ref.MappingChannel(1), nullptr);
}

TEST(ObjectRenderingAttributes, OneReferencePerPlugIn)
{
    QX_ObjectRenderingAttributes attributes;
    EXPECT_EQ(attributes.MappingRef(kRenderer), nullptr);
    attributes.AddMappingRef(kRenderer).AddMappingChannel(1, kMappingA);
    // The second call for the same plug-in returns the reference made above. That leaves two
    // references after three calls, the first with channels 1 and 2.
    attributes.AddMappingRef(kRenderer).AddMappingChannel(2, kMappingB);
    attributes.AddMappingRef(kOtherRenderer);
    EXPECT_EQ(attributes.MappingRefs().Count(), 2);

    // Looks up through a const reference, so the test also covers reading attributes that may not
    // be changed.
    const QX_ObjectRenderingAttributes& view = attributes;
    const QX_MappingRef* ref = view.MappingRef(kRenderer);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->MappingChannelCount(), 2) << "adding again extends the existing reference";

    EXPECT_TRUE(attributes.DeleteMappingRef(kRenderer));
    // The reference is gone after the first call, so the pointer obtained above must not be used
    // any more; the checks that follow look it up afresh.
    EXPECT_FALSE(attributes.DeleteMappingRef(kRenderer));
    EXPECT_EQ(view.MappingRef(kRenderer), nullptr);
    EXPECT_NE(view.MappingRef(kOtherRenderer), nullptr);
}

TEST(TextureMapping, CRCFollowsTheValuesThatShapeCoordinates)
{
    const QX_TextureMapping base;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(base.pointTransform.m[i][j], i == j ? 1.0 : 0.0) << "identity by default";

    // Negative zero equals zero but has other bits, so a CRC over the raw bytes would wrongly
    // differ. The value 1e-300 must still count, although it would become 0 if narrowed to float.
    const struct
    {
        const char* what;
        std::function<void(QX_TextureMapping&)> change;
        bool sameCRC;
    } cases[] = {
        {"identifier", [](QX_TextureMapping& m) { m.id = kMappingA; }, true},
        {"name", [](QX_TextureMapping& m) { m.name = u"Wood"; }, true},
        {"negative zero", [](QX_TextureMapping& m) { m.uvwTransform.m[0][1] = -0.0; }, true},
        {"type", [](QX_TextureMapping& m) { m.type = QX_TextureMapping::Type::Plane; }, false},
        {"projection",
         [](QX_TextureMapping& m) { m.projection = QX_TextureMapping::Projection::Ray; }, false},
        {"capping", [](QX_TextureMapping& m) { m.capped = true; }, false},
        {"point transform", [](QX_TextureMapping& m) { m.pointTransform.m[0][3] = 2.0; }, false},
        {"normal transform", [](QX_TextureMapping& m) { m.normalTransform.m[1][1] = 2.0; }, false},
        {"uvw transform", [](QX_TextureMapping& m) { m.uvwTransform.m[3][2] = 1e-300; }, false},
    };
    for (const auto& c : cases)
    {
        QX_TextureMapping changed = base;
        c.change(changed);
        EXPECT_EQ(changed.MappingCRC() == base.MappingCRC(), c.sameCRC) << c.what;
    }
}

TEST(Rendering, MeshParametersAndMaterials)
{
    QX_MeshParameters a, b;
    EXPECT_EQ(a, b);
    // Works as a difference only while the default is not 0.
    b.gridMinCount = 0;
    EXPECT_NE(a, b);

    QX_Material material;
    QX_Texture bump;
    bump.type = QX_Texture::Type::Bump;
    bump.mappingChannel = 2;
    // AddTexture answers the index of the new texture, 0 for the first and 1 for the second, which
    // the checks below use to read them back.
    EXPECT_EQ(material.AddTexture(QX_Texture()), 0);
    EXPECT_EQ(material.AddTexture(bump), 1);
    EXPECT_EQ(material.textures[0].mappingChannel, 0) << "0 stands for the default channel";
    EXPECT_EQ(material.textures[1].mappingChannel, 2);
}

} // namespace
