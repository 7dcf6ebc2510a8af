#pragma once
// The properties page as a user meets it: the real module loaded through the host's loader,
// the host's properties panel showing the page for objects selected in the document, and
// clicks, typing, keys and spin drags delivered as injected input on the virtual clock.
// Settings are set and read back with the plug-in's CalvoraSettings command, so that
// nothing of the plug-in is linked into the test.
#include "host/vexa/ObjectPropertiesPanel.h"
#include "tests/plugin/CalvoraFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pagetest
{

// The page's control ids, as its dialog template gives them.
enum Control : int
{
    On = 1000,
    Softening = 1002,
    ThresholdDecimals = 1003,
    SofteningLabel = 1004,
    ThresholdLabel = 1005,
    SettingsGroup = 1025,
    Faceted = 1026,
    AutoAlign = 1027,
    Chamfer = 1028,
};

class PageTest : public calvoratest::CalvoraTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects the objects (and only them) and shows the panel for them; with wait, lets the
    // page's refresh timer fire so that the controls show the objects' values.
    void Show(const std::vector<const CVexaObject*>& objects, bool wait = true);
    // Lets ms milliseconds pass on the virtual clock.
    void Wait(int ms) { panel->Advance(static_cast<win::DWORD>(ms)); }

    CVexaObjectPropertiesPanel::ControlState State(int id) const;
    std::u16string Text(int id) const { return State(id).text; }
    int Check(int id) const { return State(id).check; }
    bool Enabled(int id) const { return State(id).enabled; }
    // Which of the given controls are enabled, as "1000 1028 ..." in the order given.
    std::string EnabledOf(const std::vector<int>& ids) const;

    void Click(int id);
    // Tabs into a number edit (its text selected), types the text and presses Enter.
    void Enter(int id, const std::u16string& text);

    // CalvoraSettings on the objects with the options (e.g. u"softening=0.2"); the
    // document's selection is kept as it was.
    void Set(const std::vector<const CVexaObject*>& objects, const std::u16string& options);
    // The six values of a named object as CalvoraSettings lists them ("on" -> "yes", ...).
    std::map<std::u16string, std::u16string> Values(const CVexaObject* object);
    std::u16string Value(const CVexaObject* object, const std::u16string& name)
    {
        return Values(object)[name];
    }
    // The object now carrying the identifier of one made earlier.
    const CVexaObject* Now(const CVexaObject* earlier) { return Lookup(ids.at(earlier)); }
    // A brep (or surface) named name in the active document, remembered by identifier.
    const CVexaObject* Brep(const char16_t* name, int type = QX_BrepObject);

    std::unique_ptr<CVexaObjectPropertiesPanel> panel;
    std::map<const CVexaObject*, QX_UUID> ids;

private:
    std::vector<QX_UUID> SaveSelection();
    void RestoreSelection(const std::vector<QX_UUID>& selection);
};

} // namespace pagetest
