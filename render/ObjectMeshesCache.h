#pragma once
// The meshes built for document objects, kept per object while a stamp of everything they
// depend on besides the geometry (the subclass says what) still matches, and dropped when
// host events say they can no longer be right.
//
// Entries are found by key, the CRC-32 of the object's 16-byte identifier, in one of 256
// chains picked by the low byte of the key's CRC-16. Two identifiers may share a key, so an
// entry also holds its object's full identifier and answers only to that object. Chain nodes
// come 1,024 at a time from blocks that are released only when the whole cache is cleared;
// removed nodes are kept on a free list for the next entry.
//
// The cache hears host events as a registered, enabled event watcher; it is also a render
// kit event sink, made and ended with it.
#include "host/mox/EventSink.h"
#include "host/quxel/Array.h"
#include "host/quxel/Uuid.h"
#include "host/vexa/EventWatcher.h"

#include <cstdint>

class QX_Mesh;

// Mesh pointers; the array itself never deletes them.
class CMeshArray : public QX_SimpleArray<QX_Mesh*>
{
};

class CObjectMeshesCache : public CVexaEventWatcher, public CVxMoxEventSink
{
public:
    static constexpr int BucketCount = 256;
    static constexpr int NodesPerBlock = 1024;

    // The meshes of one object and the stamp they were built for.
    class ObjectMeshes
    {
    public:
        ObjectMeshes(const QX_UUID& objectId, uint32_t stamp) : m_stamp(stamp), m_objectId(objectId)
        {
        }
        ObjectMeshes(const ObjectMeshes&) = delete;
        ObjectMeshes& operator=(const ObjectMeshes&) = delete;
        // Deletes every mesh it holds.
        virtual ~ObjectMeshes();

        CMeshArray m_meshes; // owned
        uint32_t m_stamp;
        QX_UUID m_objectId;
    };

    // Empty; registers and enables the watcher.
    CObjectMeshesCache();
    CObjectMeshesCache(const CObjectMeshesCache&) = delete;
    CObjectMeshesCache& operator=(const CObjectMeshesCache&) = delete;
    // Deletes every entry with its meshes and unregisters the watcher.
    ~CObjectMeshesCache() override;

    // Events: the document's properties changed (every entry goes, the render kit is told),
    // an object was deleted or replaced, an object's attributes changed (its entry goes when
    // its texture mappings for the host's default renderer changed), an object's geometry or
    // render meshes changed in place.
    void OnDocumentPropertiesChanged(CVexaDoc& doc) override;
    void OnDeleteObject(CVexaDoc& doc, const CVexaObject& object) override;
    void OnModifyObjectAttributes(CVexaDoc& doc, const CVexaObject& object,
                                  const QX_ObjectAttributes& previous) override;
    void OnObjectChanged(CVexaDoc& doc, const CVexaObject& object, int reason) override;

    // What the meshes of object depend on besides its geometry, as a 32-bit stamp.
    virtual uint32_t ObjectStamp(const CVexaObject* object) const = 0;

    // The object's meshes while its entry's stamp still matches; null otherwise. A stale
    // entry stays until it is replaced or dropped.
    const CMeshArray* FindMeshes(const CVexaObject* object) const;
    // Stores the meshes (pointers in order) for object and owns them from now on, replacing
    // a stale entry (whose meshes are deleted). False, taking nothing, when the object's
    // entry is current already or memory runs out: the caller keeps the meshes.
    bool StoreMeshes(const CVexaObject* object, const QX_SimpleArray<QX_Mesh*>& meshes);
    // Deletes the object's entry and its meshes and tells the render kit that custom meshes
    // changed; false, telling nobody, when the object has no entry.
    bool DropObject(const CVexaObject* object);
    // Deletes every entry and its meshes and releases every node block.
    void DropAll();

    int Count() const { return m_count; }
    int BlockCount() const;

    // The key of an identifier: its CRC-32.
    static uint32_t Key(const QX_UUID& objectId);
    // The chain of a key: the low 8 bits of the CRC-16 of its 4 little-endian bytes.
    static int Bucket(uint32_t key);

private:
    struct Node
    {
        Node* next;
        uint32_t key;
        ObjectMeshes* value; // owned
    };
    struct Block
    {
        Block* previous;
        Node nodes[NodesPerBlock];
    };

    // The node of the object's entry, and the link that points to it.
    Node* FindNode(const QX_UUID& objectId, uint32_t key, Node*** link) const;
    // Null when no block can be allocated.
    Node* NewNode();
    void Unlink(Node** link);

    Node* m_buckets[BucketCount] = {};
    Node* m_freeNodes = nullptr;
    Block* m_blocks = nullptr;
    int m_count = 0;
};
