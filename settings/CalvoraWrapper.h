#pragma once
// The only access to an object's six softening settings. Made on the stack around one object
// for one command, page event or render request, and never kept longer: it holds a plain
// pointer to a document object.
//
// Readers call the getters and let the wrapper go; nothing is committed. Writers call
// SetValue once or more with a value of the schema's type (bool, double or int) and let the
// wrapper go: the object is replaced once, by a duplicate carrying the changed record. Code
// that held the old object pointer looks the object up again by its identifier.
#include "host/mox/Variant.h"
#include "host/quxel/String.h"
#include "settings/ObjectUserData.h"
#include "settings/ObjectWrapper.h"

template <> CCalvoraObjectUserData* UlxVxDefaultUserData<CCalvoraObjectUserData>();

// The six settings of one object, each as its getter answers it.
struct CCalvoraSettings
{
    bool on = false;
    double softening = 0.0;
    bool chamfer = false;
    bool unweld = false;
    bool autoAlignOn = false;
    int autoAlignThresholdDecimals = 0;
};

class CCalvoraWrapper : public CUlxVxObjectWrapper<CCalvoraObjectUserData>
{
public:
    explicit CCalvoraWrapper(const CVexaObject* object);
    // Commits pending changes.
    ~CCalvoraWrapper() override;

    // The stored value under key; the empty value when the object's record (or the defaults
    // record, for an object without one) has no such value or cannot be read.
    CVxMoxVariant GetValue(const QX_wString& key) const;
    // Writes the value into the working copy's record (made when missing) and tells the
    // render kit that custom meshes changed. Nothing happens when no record can be had for
    // writing (see UserDataForWrite) or the record has no settings section.
    void SetValue(const QX_wString& key, const CVxMoxVariant& value);

    // The six settings, through the variant's conversions: a value missing from a stored
    // record reads as the empty value's false, 0.0 and 0, not as the default.
    bool On() const;
    double Softening() const;
    bool Chamfer() const;
    bool Unweld() const;
    bool AutoAlignOn() const;
    int AutoAlignThresholdDecimals() const;
    // The six getters' answers, from one look-up of the record and its section and one walk
    // over the section: the cache asks for all six on every hit of every render pass.
    CCalvoraSettings Settings() const;
};
