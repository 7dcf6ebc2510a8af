#pragma once
// Stand-ins for what lives above the render kit (the host's objects, documents and plug-in),
// and test providers and plug-ins, shared by the kit's tests. This program links only the
// kit, so the host SDK's classes are defined here as the little the tests need.
#include "host/mox/CustomMeshList.h"
#include "host/mox/CustomRenderMeshProvider.h"
#include "host/mox/PlugIn.h"
#include "host/mox/RenderSource.h"
#include "host/mox/Viewport.h"
#include "host/quxel/Mesh.h"
#include "host/quxel/Rendering.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CVexaPlugIn
{
};

// A document object: its type, identifier and own render meshes. Surfaces and breps start
// without render meshes, as a freshly read object does, and get them from the document.
class CVexaObject
{
public:
    int type = 16;
    QX_UUID id = QX_nil_uuid;
    bool softened = true; // what the test providers look at to decide whether they serve it
    bool meshable = true; // whether the document can make render meshes for it
    int renderMeshCount = 1;
    std::vector<std::unique_ptr<QX_Mesh>> renderMeshes;
    int meshesMade = 0;
};

// A triangle whose first vertex sits at (x, 0, 0), so meshes can be told apart.
inline std::unique_ptr<QX_Mesh> MakeTriangle(float x)
{
    auto mesh = std::make_unique<QX_Mesh>();
    mesh->m_vertices.Append(QX_3fPoint(x, 0, 0));
    mesh->m_vertices.Append(QX_3fPoint(x + 1, 0, 0));
    mesh->m_vertices.Append(QX_3fPoint(x, 1, 2));
    QX_MeshFace face;
    face.vi[0] = 0;
    face.vi[1] = 1;
    face.vi[2] = face.vi[3] = 2;
    mesh->m_faces.Append(face);
    return mesh;
}

class CFakeDocument : public IVxMoxRenderSource
{
public:
    CVexaObject& AddObject(int type)
    {
        auto object = std::make_unique<CVexaObject>();
        object->type = type;
        object->id.Data1 = static_cast<uint32_t>(objects.size() + 1);
        objects.push_back(std::move(object));
        return *objects.back();
    }

    int ObjectCount() const override { return static_cast<int>(objects.size()); }
    const CVexaObject* Object(int index) const override
    {
        return index >= 0 && index < ObjectCount() ? objects[static_cast<size_t>(index)].get()
                                                   : nullptr;
    }
    int ObjectType(const CVexaObject& object) const override { return object.type; }
    QX_UUID ObjectId(const CVexaObject& object) const override { return object.id; }
    int GetRenderMeshes(const CVexaObject& constObject,
                        QX_SimpleArray<const QX_Mesh*>& meshes) override
    {
        // The document owns its objects; the kit sees them const.
        CVexaObject& object = const_cast<CVexaObject&>(constObject);
        const bool makesMeshes = object.type == 8 || object.type == 16 || object.type == 32;
        if (object.renderMeshes.empty() && makesMeshes && object.meshable)
        {
            ++object.meshesMade;
            for (int i = 0; i < object.renderMeshCount; ++i)
                object.renderMeshes.push_back(MakeTriangle(static_cast<float>(10 * i)));
        }
        for (const auto& mesh : object.renderMeshes)
            meshes.Append(mesh.get());
        return static_cast<int>(object.renderMeshes.size());
    }

    std::vector<std::unique_ptr<CVexaObject>> objects;
};

inline constexpr QX_UUID TestPlugInId = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// Serves surfaces and breps marked softened. The caching provider builds one mesh per object
// on its first request and hands the same mesh out afterwards; the non-caching one builds a
// new mesh on every request, deleting the one before. Both own their meshes and count
// themselves while they live.
class CTestProvider : public IVxMoxCustomRenderMeshProvider
{
public:
    explicit CTestProvider(bool caching) : m_caching(caching) { ++LiveCount(); }
    ~CTestProvider() override
    {
        ++DeletedCount();
        --LiveCount();
    }

    static int& LiveCount()
    {
        static int count = 0;
        return count;
    }
    static int& DeletedCount()
    {
        static int count = 0;
        return count;
    }

    QX_UUID ProviderId() const override { return providerId; }
    QX_UUID OwnerPlugInId() const override { return TestPlugInId; }
    QX_wString Name() const override { return m_caching ? u"caching" : u"non-caching"; }
    void DeleteThis() override { delete this; }

    bool WillBuildCustomMeshes(const CVxMoxViewport&, const CVexaObject* object, const QX_UUID&,
                               int) override
    {
        ++questions;
        return object != nullptr && (object->type == 8 || object->type == 16) && object->softened;
    }
    CVxMoxBoundingBox BoundingBox(const CVxMoxViewport& viewport, const CVexaObject* object,
                                  const QX_UUID& requesterId, int meshType) override
    {
        return VxMoxBoundingBoxImpl(this, viewport, object, requesterId, meshType);
    }
    bool BuildCustomMeshes(const CVxMoxViewport& viewport, const QX_UUID& requesterId,
                           CVxMoxCustomMeshList& list, int meshType) override
    {
        ++requests;
        lastViewport = viewport;
        lastRequester = requesterId;
        lastMeshType = meshType;
        const CVexaObject* object = list.Object();
        if (!WillBuildCustomMeshes(viewport, object, requesterId, meshType))
            return false;
        std::unique_ptr<QX_Mesh>& kept = m_meshes[object];
        if (!m_caching || kept == nullptr)
        {
            kept = MakeTriangle(100.0f + static_cast<float>(++builds));
            list.SetFreshlyBuilt(true);
        }
        list.Add(kept.get(), nullptr);
        list.SetTransform(transform);
        return true;
    }

    const QX_Mesh* MeshOf(const CVexaObject* object) const
    {
        auto found = m_meshes.find(object);
        return found != m_meshes.end() ? found->second.get() : nullptr;
    }

    QX_UUID providerId = {0xABCD, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    QX_Xform transform = QX_Xform(1.0);
    int questions = 0, requests = 0, builds = 0;
    CVxMoxViewport lastViewport;
    QX_UUID lastRequester = QX_nil_uuid;
    int lastMeshType = 0;

private:
    bool m_caching;
    std::map<const CVexaObject*, std::unique_ptr<QX_Mesh>> m_meshes;
};

// A render kit plug-in whose registration runs the given function; built for kit 4.0.0.
class CTestPlugIn : public CVxMoxPlugIn
{
public:
    using Register = std::function<void(CVxMoxCustomRenderMeshProviderList&)>;

    explicit CTestPlugIn(Register registerProviders = {}, const QX_UUID& id = TestPlugInId)
        : m_register(std::move(registerProviders)), m_id(id)
    {
    }

    QX_UUID PlugInId() const override { return m_id; }
    void GetRenderKitVersion(int& major, int& minor, int& revision) const override
    {
        major = version[0];
        minor = version[1];
        revision = version[2];
    }
    CVexaPlugIn& HostPlugIn() const override { return m_host; }
    void OnRenderPassDone(const CVxMoxRenderPass&) override { ++passesDone; }
    bool ServesViewport(const CVxMoxViewport&) const override { return serves; }
    void RegisterCustomRenderMeshProviders(CVxMoxCustomRenderMeshProviderList& list) override
    {
        ++registrations;
        if (m_register)
            m_register(list);
    }

    int version[3] = {4, 0, 0};
    bool serves = true;
    int registrations = 0;
    int passesDone = 0;

private:
    Register m_register;
    QX_UUID m_id;
    mutable CVexaPlugIn m_host;
};

// Registration that adds one test provider and hands it out through provider.
inline CTestPlugIn::Register OneProvider(bool caching, CTestProvider*& provider)
{
    return [caching, &provider](CVxMoxCustomRenderMeshProviderList& list)
    {
        provider = new CTestProvider(caching);
        list.Add(provider);
    };
}
