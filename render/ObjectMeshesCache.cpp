/*
 * Keeps built meshes per object in hash chains and gives them back while their stamp matches.
 * FindMeshes and StoreMeshes reach an entry through FindNode; StoreMeshes takes its node from
 * NewNode, and Unlink returns nodes to the free list. An entry owns its meshes, while nodes belong
 * to their block. The host event handlers remove entries through DropObject or DropAll, which ends
 * the pointers FindMeshes gave out for them.
 */
#include "render/ObjectMeshesCache.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "host/quxel/CRC16.h"
#include "host/quxel/CRC32.h"
#include "host/quxel/Mesh.h"
#include "host/vexa/App.h"
#include "host/vexa/Object.h"

#include <cstdlib>
#include <cstring>
#include <new>

static_assert(sizeof(QX_UUID) == 16, "keys are made from the identifier's 16 stored bytes");

CObjectMeshesCache::ObjectMeshes::~ObjectMeshes()
{
    for (int i = 0; i < m_meshes.Count(); ++i)
        delete m_meshes[i];
}

CObjectMeshesCache::CObjectMeshesCache()
{
    Register();
    Enable(true);
}

CObjectMeshesCache::~CObjectMeshesCache()
{
    DropAll();
    UnRegister();
}

uint32_t CObjectMeshesCache::Key(const QX_UUID& objectId)
{
    return QX_CRC32(0, sizeof objectId, &objectId);
}

int CObjectMeshesCache::Bucket(uint32_t key)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
        static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
    return QX_CRC16(0, sizeof bytes, bytes) & 0xFF;
}

CObjectMeshesCache::Node* CObjectMeshesCache::FindNode(const QX_UUID& objectId, uint32_t key,
                                                       Node*** link) const
{
    // Holds the address of the pointer that leads to the current node: the bucket head first, then
    // the next field of the node before. Through it Unlink can cut the node out without a second
    // walk.
    Node* const* at = &m_buckets[Bucket(key)];
    for (; *at != nullptr; at = &(*at)->next)
    {
        const Node* node = *at;
        // The key alone would hand one object the meshes of another whose identifier has
        // the same CRC-32.
        if (node->key == key && node->value != nullptr && node->value->m_objectId == objectId)
            break;
    }
    if (link != nullptr)
        *link = const_cast<Node**>(at);
    return *at;
}

CObjectMeshesCache::Node* CObjectMeshesCache::NewNode()
{
    if (m_freeNodes == nullptr)
    {
        Block* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
        if (block == nullptr)
            return nullptr;
        block->previous = m_blocks;
        m_blocks = block;
        // Links nodes 0 to 1022 to their successors; node 1023 keeps the null next that calloc
        // gave it, which ends the free list. The 1,025th entry held at once thus needs a second
        // block.
        for (int i = 0; i + 1 < NodesPerBlock; ++i)
            block->nodes[i].next = &block->nodes[i + 1];
        m_freeNodes = &block->nodes[0];
    }
    Node* node = m_freeNodes;
    m_freeNodes = node->next;
    return node;
}

// The entry is not deleted here but its pointer is cleared, so callers must save the pointer first
// and delete the entry afterwards.
void CObjectMeshesCache::Unlink(Node** link)
{
    Node* node = *link;
    *link = node->next;
    node->next = m_freeNodes;
    node->key = 0;
    node->value = nullptr;
    m_freeNodes = node;
    --m_count;
}

const CMeshArray* CObjectMeshesCache::FindMeshes(const CVexaObject* object) const
{
    if (object == nullptr)
        return nullptr;
    const QX_UUID& id = object->Attributes().id;
    const Node* node = FindNode(id, Key(id), nullptr);
    // The stamp is computed only once an entry is found, which spares a miss the cost of
    // ObjectStamp.
    if (node == nullptr || node->value->m_stamp != ObjectStamp(object))
        return nullptr;
    return &node->value->m_meshes;
}

bool CObjectMeshesCache::StoreMeshes(const CVexaObject* object,
                                     const QX_SimpleArray<QX_Mesh*>& meshes)
{
    if (object == nullptr)
        return false;
    const QX_UUID& id = object->Attributes().id;
    const uint32_t key = Key(id);
    const uint32_t stamp = ObjectStamp(object);
    Node** link = nullptr;
    if (Node* node = FindNode(id, key, &link))
    {
        if (node->value->m_stamp == stamp)
            return false;
        ObjectMeshes* stale = node->value;
        // The stale entry goes before the new one is made, so if memory runs out below, the object
        // is left with no entry.
        Unlink(link);
        delete stale;
    }

    ObjectMeshes* entry = new (std::nothrow) ObjectMeshes(id, stamp);
    if (entry == nullptr)
        return false;
    try
    {
        for (int i = 0; i < meshes.Count(); ++i)
            entry->m_meshes.Append(meshes[i]);
    }
    catch (const std::bad_alloc&)
    {
        entry->m_meshes.Empty(); // the caller keeps them
        delete entry;
        return false;
    }
    Node* node = NewNode();
    if (node == nullptr)
    {
        // Emptied here too, or the entry's destructor would delete meshes that the caller still
        // owns.
        entry->m_meshes.Empty();
        delete entry;
        return false;
    }
    // No step from here on allocates, so chain, node and count change together.
    Node*& head = m_buckets[Bucket(key)];
    node->next = head;
    node->key = key;
    node->value = entry;
    head = node;
    ++m_count;
    return true;
}

bool CObjectMeshesCache::DropObject(const CVexaObject* object)
{
    if (object == nullptr)
        return false;
    const QX_UUID& id = object->Attributes().id;
    Node** link = nullptr;
    Node* node = FindNode(id, Key(id), &link);
    if (node == nullptr)
        return false;
    ObjectMeshes* entry = node->value;
    Unlink(link);
    delete entry;
    VxMoxCustomRenderMeshManager().Changed();
    return true;
}

void CObjectMeshesCache::DropAll()
{
    for (Node*& head : m_buckets)
    {
        // Reading node->next after the delete works because only the entry is gone; the nodes live
        // in the blocks, which are freed afterwards.
        for (Node* node = head; node != nullptr; node = node->next)
            delete node->value;
        head = nullptr;
    }
    while (m_blocks != nullptr)
    {
        Block* previous = m_blocks->previous;
        std::free(m_blocks);
        m_blocks = previous;
    }
    m_freeNodes = nullptr;
    m_count = 0;
}

int CObjectMeshesCache::BlockCount() const
{
    int count = 0;
    for (const Block* block = m_blocks; block != nullptr; block = block->previous)
        ++count;
    return count;
}

void CObjectMeshesCache::OnDocumentPropertiesChanged(CVexaDoc&)
{
    DropAll();
    VxMoxCustomRenderMeshManager().Changed();
}

void CObjectMeshesCache::OnDeleteObject(CVexaDoc&, const CVexaObject& object)
{
    DropObject(&object);
}

void CObjectMeshesCache::OnModifyObjectAttributes(CVexaDoc&, const CVexaObject& object,
                                                  const QX_ObjectAttributes& previous)
{
    // Only the mappings of the renderer that texture coordinates are made for change the
    // meshes; a new name or layer does not.
    const QX_UUID renderApp = VexaApp().GetDefaultRenderApp();
    const QX_MappingRef* before = previous.renderingAttributes.MappingRef(renderApp);
    const QX_MappingRef* after = object.Attributes().renderingAttributes.MappingRef(renderApp);
    // Gaining or losing the mapping reference counts as a change, having none before and after
    // does not, and Compare is called only when both exist.
    const bool changed = (before == nullptr) != (after == nullptr) ||
                         (before != nullptr && after != nullptr && before->Compare(*after) != 0);
    if (!changed)
        return;
    DropObject(&object);
    // DropObject tells nobody when the object has no entry, so the render kit is told here in any
    // case.
    VxMoxCustomRenderMeshManager().Changed();
}

void CObjectMeshesCache::OnObjectChanged(CVexaDoc&, const CVexaObject& object, int)
{
    DropObject(&object);
}
