// The mesh cache's own rules, which no render pass shows: node blocks, key collisions, the
// stamp's truncation and the answers of its operations. These tests link the cache itself;
// everything else about rendering is tested through the loaded module (tests/plugin).
#include "render/CalvoraCache.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "host/quxel/CRC16.h"
#include "host/quxel/CRC32.h"
#include "host/quxel/Mesh.h"
#include "host/vexa/Geometry.h"
#include "host/vexa/Object.h"
#include "settings/CalvoraWrapper.h"
#include "settings/SettingsDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>

namespace
{

// A cache whose stamp the test sets.
class CTestCache : public CObjectMeshesCache
{
public:
    uint32_t ObjectStamp(const CVexaObject*) const override { return stamp; }
    uint32_t stamp = 1;
};

std::unique_ptr<CVexaObject> ObjectWithId(const QX_UUID& id)
{
    QX_ObjectAttributes attributes;
    attributes.id = id;
    return std::make_unique<CVexaObject>(std::make_unique<CVexaMeshGeometry>(QX_Mesh()),
                                         attributes);
}

QX_UUID IdFromNumber(uint64_t n)
{
    QX_UUID id = QX_nil_uuid;
    id.Data1 = static_cast<uint32_t>(n);
    id.Data2 = static_cast<uint16_t>(n >> 32);
    id.Data3 = 0x4000;
    id.Data4[0] = 0x80;
    return id;
}

// Meshes for one entry, counted so that the test sees which of them were deleted.
struct CountedMeshes
{
    QX_SimpleArray<QX_Mesh*> Make(int count)
    {
        QX_SimpleArray<QX_Mesh*> meshes;
        for (int i = 0; i < count; ++i)
            meshes.Append(new QX_Mesh);
        return meshes;
    }
};

// This test verifies the key and bucket rules: the key is the CRC-32 of the identifier's 16
// stored bytes, the bucket the low byte of the CRC-16 of the key's 4 bytes, little-endian.
TEST(ObjectMeshesCache, KeyAndBucket)
{
    const QX_UUID id = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    const unsigned char stored[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(CObjectMeshesCache::Key(id), QX_CRC32(0, 16, stored));
    EXPECT_EQ(QX_CRC32(0, 9, "123456789"), 0xCBF43926u);
    const unsigned char keyBytes[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(CObjectMeshesCache::Bucket(0x12345678u), QX_CRC16(0, 4, keyBytes) & 0xFF);
}

// This test verifies that nodes come 1,024 to a block: the 1,025th entry allocates a second
// block, removed nodes are reused before a new block is made, and DropAll releases both.
TEST(ObjectMeshesCache, NodesComeInBlocksOf1024)
{
    CTestCache cache;
    std::vector<std::unique_ptr<CVexaObject>> objects;
    for (int i = 0; i < 1025; ++i)
        objects.push_back(ObjectWithId(IdFromNumber(static_cast<uint64_t>(i) + 1)));
    CountedMeshes meshes;
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(cache.StoreMeshes(objects[static_cast<size_t>(i)].get(), meshes.Make(1)));
    EXPECT_EQ(cache.BlockCount(), 1);
    ASSERT_TRUE(cache.StoreMeshes(objects[1024].get(), meshes.Make(2)));
    EXPECT_EQ(cache.Count(), 1025);
    EXPECT_EQ(cache.BlockCount(), 2) << "the 1,025th entry";

    ASSERT_TRUE(cache.DropObject(objects[7].get()));
    ASSERT_TRUE(cache.DropObject(objects[8].get()));
    ASSERT_TRUE(cache.StoreMeshes(objects[7].get(), meshes.Make(1)));
    EXPECT_EQ(cache.BlockCount(), 2) << "a freed node is used again";
    EXPECT_EQ(cache.Count(), 1024);

    cache.DropAll();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.BlockCount(), 0);
    EXPECT_EQ(cache.FindMeshes(objects[0].get()), nullptr);
    ASSERT_TRUE(cache.StoreMeshes(objects[0].get(), meshes.Make(1))) << "usable after DropAll";
    EXPECT_EQ(cache.BlockCount(), 1);
}

// This test verifies the answers of the cache's operations: a stale entry is not found but
// stays until replaced; storing over a current entry takes nothing; dropping an object
// without an entry tells nobody.
TEST(ObjectMeshesCache, FindStoreAndDrop)
{
    CTestCache cache;
    auto object = ObjectWithId(IdFromNumber(42));
    CountedMeshes meshes;
    EXPECT_EQ(cache.FindMeshes(object.get()), nullptr);
    QX_SimpleArray<QX_Mesh*> first = meshes.Make(2);
    ASSERT_TRUE(cache.StoreMeshes(object.get(), first));
    const CMeshArray* found = cache.FindMeshes(object.get());
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->Count(), 2);
    EXPECT_EQ((*found)[0], first[0]);
    EXPECT_EQ((*found)[1], first[1]);

    QX_SimpleArray<QX_Mesh*> refused = meshes.Make(1);
    EXPECT_FALSE(cache.StoreMeshes(object.get(), refused)) << "the entry is current";
    delete refused[0]; // still the caller's
    EXPECT_EQ(cache.FindMeshes(object.get())->Count(), 2);

    cache.stamp = 2; // the settings changed
    EXPECT_EQ(cache.FindMeshes(object.get()), nullptr);
    EXPECT_EQ(cache.Count(), 1) << "the stale entry stays";
    ASSERT_TRUE(cache.StoreMeshes(object.get(), meshes.Make(1))) << "replaces the stale entry";
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.FindMeshes(object.get())->Count(), 1);

    const unsigned int changes = VxMoxCustomRenderMeshManager().ChangeCount();
    auto stranger = ObjectWithId(IdFromNumber(43));
    EXPECT_FALSE(cache.DropObject(stranger.get()));
    EXPECT_EQ(VxMoxCustomRenderMeshManager().ChangeCount(), changes) << "nobody told";
    EXPECT_TRUE(cache.DropObject(object.get()));
    EXPECT_EQ(VxMoxCustomRenderMeshManager().ChangeCount(), changes + 1);
    EXPECT_EQ(cache.Count(), 0);
}

// Two identifiers whose CRC-32 agree, found by a birthday search (about 80,000 draws).
std::pair<QX_UUID, QX_UUID> CollidingIds()
{
    std::mt19937_64 random(11);
    std::unordered_map<uint32_t, QX_UUID> seen;
    for (;;)
    {
        QX_UUID id;
        const uint64_t a = random(), b = random();
        std::memcpy(&id, &a, 8);
        std::memcpy(reinterpret_cast<char*>(&id) + 8, &b, 8);
        const auto [at, added] = seen.emplace(CObjectMeshesCache::Key(id), id);
        if (!added && !(at->second == id))
            return {at->second, id};
    }
}

// This test verifies that two objects whose identifiers share a CRC-32 never get each
// other's meshes, although their stamps agree, and that each keeps its own entry.
TEST(ObjectMeshesCache, CollidingKeysKeepObjectsApart)
{
    const auto [idA, idB] = CollidingIds();
    ASSERT_EQ(CObjectMeshesCache::Key(idA), CObjectMeshesCache::Key(idB));
    CTestCache cache;
    auto a = ObjectWithId(idA);
    auto b = ObjectWithId(idB);
    CountedMeshes meshes;
    QX_SimpleArray<QX_Mesh*> ofA = meshes.Make(1);
    ASSERT_TRUE(cache.StoreMeshes(a.get(), ofA));
    EXPECT_EQ(cache.FindMeshes(b.get()), nullptr) << "A's meshes are not B's";
    EXPECT_FALSE(cache.DropObject(b.get())) << "B has no entry to drop";

    QX_SimpleArray<QX_Mesh*> ofB = meshes.Make(1);
    ASSERT_TRUE(cache.StoreMeshes(b.get(), ofB)) << "B gets an entry of its own";
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ((*cache.FindMeshes(a.get()))[0], ofA[0]);
    EXPECT_EQ((*cache.FindMeshes(b.get()))[0], ofB[0]);
    EXPECT_TRUE(cache.DropObject(a.get()));
    EXPECT_EQ((*cache.FindMeshes(b.get()))[0], ofB[0]) << "dropping A leaves B";
}

class CalvoraCacheTest : public ::testing::Test
{
protected:
    // The module holds the defaults record; here the test does.
    CCalvoraSettingsDefaults defaults;
};

// This test verifies the stamp over the settings: the softening counts in ten-thousandths
// truncated toward zero, so 0.10001 and 0.100014 give one stamp and 0.1 and 0.2 do not, and
// every other setting changes it; amounts beyond the range of int saturate.
TEST_F(CalvoraCacheTest, StampTruncatesTheSoftening)
{
    CCalvoraCache cache;
    auto object = ObjectWithId(IdFromNumber(7));
    auto stampWith = [&](const char16_t* key, const CVxMoxVariant& value)
    {
        CCalvoraWrapper(object.get()).SetValue(key, value); // an object of no document
        return cache.ObjectStamp(object.get());
    };
    const uint32_t defaults = cache.ObjectStamp(object.get());
    EXPECT_NE(stampWith(u"softening", CVxMoxVariant(0.2)), defaults);
    EXPECT_EQ(stampWith(u"softening", CVxMoxVariant(0.1)), defaults);
    const uint32_t a = stampWith(u"softening", CVxMoxVariant(0.10001));
    const uint32_t b = stampWith(u"softening", CVxMoxVariant(0.100014));
    EXPECT_EQ(a, b) << "both are 1000 ten-thousandths";
    EXPECT_NE(a, stampWith(u"softening", CVxMoxVariant(0.1001))) << "1001";
    const uint32_t huge = stampWith(u"softening", CVxMoxVariant(1e300));
    EXPECT_EQ(huge, stampWith(u"softening", CVxMoxVariant(1e200))) << "both saturate";

    stampWith(u"softening", CVxMoxVariant(0.1));
    for (const auto& [key, value] :
         {std::pair{u"on", CVxMoxVariant(true)}, std::pair{u"chamfer", CVxMoxVariant(true)},
          std::pair{u"unweld", CVxMoxVariant(true)},
          std::pair{u"auto-align-on", CVxMoxVariant(false)},
          std::pair{u"auto-align-threshold-decimals", CVxMoxVariant(3)}})
    {
        auto fresh = ObjectWithId(IdFromNumber(8));
        const uint32_t before = cache.ObjectStamp(fresh.get());
        CCalvoraWrapper(fresh.get()).SetValue(key, value);
        EXPECT_NE(cache.ObjectStamp(fresh.get()), before);
    }
}

} // namespace
