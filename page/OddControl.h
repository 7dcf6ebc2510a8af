#pragma once
// The mixin that makes a control of the properties page varies-aware: it knows the setting
// key the control edits and the page it belongs to, exchanges the control's value as a
// render kit variant, shows the varies state when the selected objects disagree, and writes
// a user's change to every selected surface and brep.
#include "host/mox/Variant.h"
#include "ulx/text/String.h"

class CCalvoraPropDlg;
class CObjectIdArray;

class COddControl
{
public:
    // The page is not owned; the key stays empty until the page's initialisation sets it.
    explicit COddControl(CCalvoraPropDlg* page);
    virtual ~COddControl();
    COddControl(const COddControl&) = delete;
    COddControl& operator=(const COddControl&) = delete;

    // The control's value; a varying variant for a check box in the indeterminate state.
    virtual CVxMoxVariant GetVariant() = 0;
    // Shows the value, or the varies state for a varying variant.
    virtual void SetVariant(const CVxMoxVariant& value) = 0;

    // The key's value over the objects: empty without objects, the first object's value
    // when all agree, that value marked varying at the first that does not.
    CVxMoxVariant MergedValue(const CObjectIdArray& ids) const;
    // Shows the merged value; an empty one leaves the control as it was.
    void ReadFromObjects(const CObjectIdArray& ids);
    // Writes the control's value to every selected surface and brep, each through its own
    // wrapper; nothing for a varying value.
    void WriteToObjects();

    void SetKey(const CUlxString& key) { m_key = key; }
    const CUlxString& Key() const { return m_key; }
    CCalvoraPropDlg* Page() const { return m_page; }

protected:
    CUlxString m_key;
    CCalvoraPropDlg* m_page; // not owned
};

// Marks the number-edit kind of varies-aware control, and writes a relative entry typed
// while the edit shows the varies state.
class COddNumberEdit : public COddControl
{
public:
    using COddControl::COddControl;
    ~COddNumberEdit() override;

protected:
    // The objects disagree, so the edit's own number stands for none of them: the entry
    // ("*=2") is applied to each object's own value, kept within [minimum, maximum] (whole
    // numbers for an integer setting), and the page reads the objects again afterwards.
    void WriteRelativeToObjects(int operation, double operand, double minimum, double maximum,
                                bool integral);
};
