/*
 * Drives the object properties page for tests: it selects document objects, shows the panel for
 * them, operates its controls and reads the stored settings back through the command. SetUp
 * switches to a virtual clock before the document and panel exist, and TearDown undoes this in
 * reverse. Show must come before controls are used, since it builds the page from the current
 * selection. Set and Values run the command with nothing selected and then put the selection back.
 */
#include "tests/page/PageFixture.h"

#include "host/vexa/Command.h"
#include "host/vexa/ObjRef.h"
#include "host/win/Clock.h"
#include "host/win/Input.h"

namespace pagetest
{

void PageTest::SetUp()
{
    win::UseVirtualClock(10000);
    CalvoraTest::SetUp();
    panel = std::make_unique<CVexaObjectPropertiesPanel>();
    std::string error;
    ASSERT_TRUE(panel->Create(nullptr, {0, 0, 0, 0}, &error)) << error;
}

void PageTest::TearDown()
{
    // The panel goes while the document it was showing still exists.
    panel.reset();
    CalvoraTest::TearDown();
    win::UseRealClock();
}

const CVexaObject* PageTest::Brep(const char16_t* name, int type)
{
    const CVexaObject* object = AddShape(type, {0, 0, 0}, 1.0f, 6, name);
    // Remembers the identifier under the object's address; a shape that could not be added is not
    // recorded, and null is returned.
    if (object != nullptr)
        ids[object] = object->Attributes().id;
    return object;
}

void PageTest::Show(const std::vector<const CVexaObject*>& objects, bool wait)
{
    Doc().UnselectAll();
    for (const CVexaObject* object : objects)
        Doc().SelectObject(CVexaObjRef(object));
    panel->ShowForSelection();
    panel->FitToPage();
    if (wait)
        Wait(10);
}

CVexaObjectPropertiesPanel::ControlState PageTest::State(int id) const
{
    for (const CVexaObjectPropertiesPanel::ControlState& state : panel->Controls())
        if (state.id == id)
            return state;
    // A missing control fails the test but does not stop it; the caller goes on with a default
    // state.
    ADD_FAILURE() << "the page shows no control " << id;
    return {};
}

std::string PageTest::EnabledOf(const std::vector<int>& controls) const
{
    std::string enabled;
    for (int id : controls)
        if (Enabled(id))
        {
            // Piece by piece: g++ 12 warns falsely (-Wrestrict) about a joined temporary.
            if (!enabled.empty())
                enabled += ' ';
            enabled += std::to_string(id);
        }
    return enabled;
}

void PageTest::Click(int id)
{
    std::string error;
    EXPECT_TRUE(panel->Click(panel->FindControl(id), &error)) << error;
}

void PageTest::Enter(int id, const std::u16string& text)
{
    std::string error;
    // Typed text goes to the focused control, so focus comes first, and Return ends the entry.
    // Each ASSERT leaves only this function, not the calling test.
    ASSERT_TRUE(panel->Focus(panel->FindControl(id), &error)) << error;
    ASSERT_TRUE(panel->Type(text, &error)) << error;
    ASSERT_TRUE(panel->PressKey(win::VK_RETURN, false, false, &error)) << error;
}

std::vector<QX_UUID> PageTest::SaveSelection()
{
    std::vector<QX_UUID> selection;
    // Identifiers are kept instead of pointers, so the saved list does not depend on the objects'
    // addresses while the command runs.
    for (int i = 0; i < Doc().SelectedObjectCount(); ++i)
        selection.push_back(Doc().SelectedObject(i)->Attributes().id);
    Doc().UnselectAll();
    return selection;
}

void PageTest::RestoreSelection(const std::vector<QX_UUID>& selection)
{
    Doc().UnselectAll();
    for (const QX_UUID& id : selection)
        Doc().SelectObject(CVexaObjRef(id));
}

void PageTest::Set(const std::vector<const CVexaObject*>& objects, const std::u16string& options)
{
    // The command takes a selection as its pick; the test names the objects instead.
    const std::vector<QX_UUID> selection = SaveSelection();
    EXPECT_EQ(Settings(objects, options), CVexaCommand::success) << calvoratest::Narrow(options);
    RestoreSelection(selection);
}

std::map<std::u16string, std::u16string> PageTest::Values(const CVexaObject* object)
{
    std::map<std::u16string, std::u16string> values;
    const std::vector<QX_UUID> selection = SaveSelection();
    // Drops output of earlier commands, which could otherwise be taken for this object's settings.
    printed.clear();
    EXPECT_EQ(Settings({object}, u""), CVexaCommand::success);
    RestoreSelection(selection);
    // The quotes and colon are part of the search, so an object named Box does not match a line
    // for Box2.
    std::u16string label = u"\"";
    label += object->Attributes().name;
    label += u"\":";
    for (const std::u16string& line : printed)
    {
        const size_t at = line.find(label);
        if (at == std::u16string::npos)
            continue;
        // The added space ends the last word, so the search for a space always succeeds. A rest of
        // " a=1 b=2" gives an empty word, which has no equals sign and is skipped, then a with 1
        // and b with 2.
        std::u16string rest = line.substr(at + label.size()) + u" ";
        size_t start = 0;
        while (start < rest.size())
        {
            const size_t end = rest.find(u' ', start);
            const std::u16string word = rest.substr(start, end - start);
            const size_t equals = word.find(u'=');
            // Splits at the first equals sign, so a value may contain another; a repeated key
            // keeps its last value.
            if (equals != std::u16string::npos)
                values[word.substr(0, equals)] = word.substr(equals + 1);
            start = end + 1;
        }
    }
    EXPECT_EQ(values.size(), 6u) << "no settings listed for " << calvoratest::Narrow(label);
    return values;
}

} // namespace pagetest
