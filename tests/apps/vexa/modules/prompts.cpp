// A plug-in module for the program's tests: commands that ask for objects and numbers, show a
// message box and write debug output, so that the tests see how the program answers them
// from script lines and in the terminal.
#include "tests/host/vexa/modules/TestModule.h"

#include "host/vexa/Command.h"
#include "host/vexa/Doc.h"
#include "host/vexa/GetNumber.h"
#include "host/vexa/GetObject.h"
#include "host/vexa/GetString.h"
#include "host/vexa/MessageBox.h"
#include "host/vexa/Object.h"
#include "host/win/Debug.h"

#include <string>

namespace
{

constexpr QX_UUID kPlugInId = {
    0x7E570000, 0x0001, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

CReportingPlugIn thePlugIn(u"prompts", kPlugInId);

std::u16string Text(double number)
{
    return CVexaUserInput::NumberText(number);
}

// Picks one object (the selection counts), asks for a number and names the object after it,
// so that the document records one change.
class CAskCommand : public CVexaCommand
{
public:
    CAskCommand(const char16_t* name, bool withDefault, int id)
        : m_name(name), m_withDefault(withDefault), m_id(id)
    {
    }
    QX_UUID CommandUUID() const override
    {
        return {0x7E570000, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, static_cast<uint8_t>(m_id)}};
    }
    const char16_t* CommandName() const override { return m_name; }
    int RunCommand(const CVexaCommandContext& context) override
    {
        CVexaGetObject get;
        get.SetCommandPrompt(u"Select an object");
        get.EnablePreSelect(1, 1);
        if (get.GetObjects(1, 1) != CVexaGetObject::object || context.Document() == nullptr)
            return cancel;
        double number = 1.0;
        if (VexaGetNumber(u"Number", m_withDefault ? 1 : 0, 0, number, 0.0, 10.0) !=
            VexaGetNumber_number)
            return cancel;
        const CVexaObject* object = get.Object(0).Object();
        QX_ObjectAttributes attributes = object->Attributes();
        attributes.name = (u"asked " + Text(number)).c_str();
        if (!context.Document()->ModifyObjectAttributes(get.Object(0), attributes))
            return failure;
        Report(m_name, (u"number " + Text(number)).c_str());
        return success;
    }

private:
    const char16_t* m_name;
    bool m_withDefault;
    int m_id;
};

CAskCommand theAsk(u"TestAsk", true, 1);
CAskCommand theAskRequired(u"TestAskRequired", false, 2);

// Asks for up to three objects and reports them.
class CPickManyCommand : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override
    {
        return {0x7E570000, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 3}};
    }
    const char16_t* CommandName() const override { return u"TestPickMany"; }
    int RunCommand(const CVexaCommandContext& context) override
    {
        CVexaGetObject get;
        get.SetCommandPrompt(u"Select objects");
        get.SetGeometryFilter(QX_MeshObject);
        if (get.GetObjects(1, 3) != CVexaGetObject::object || context.Document() == nullptr)
            return cancel;
        std::u16string picked;
        for (int i = 0; i < get.ObjectCount(); ++i)
            picked += (i ? u" " : u"") + get.Object(i).Object()->Attributes().name.Str();
        Report(u"TestPickMany", picked.c_str());
        return success;
    }
} thePickMany;

// A question with No as its default button, and a line of debug output.
class CBoxCommand : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override
    {
        return {0x7E570000, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 4}};
    }
    const char16_t* CommandName() const override { return u"TestMessageBox"; }
    int RunCommand(const CVexaCommandContext&) override
    {
        win::OutputDebugString(u"TestMessageBox: asking\n");
        const int answer =
            VexaMessageBox(u"Replace the file?", u"Test", win::MB_YESNO | win::MB_DEFBUTTON2);
        Report(u"TestMessageBox", answer == win::IDYES ? u"yes" : u"no");
        return success;
    }
} theBox;

// Asks for a line of text, which must not be empty, and reports it.
class CTextCommand : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override
    {
        return {0x7E570000, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 6}};
    }
    const char16_t* CommandName() const override { return u"TestAskText"; }
    int RunCommand(const CVexaCommandContext&) override
    {
        QX_wString text;
        if (VexaGetString(u"Options", 0, text) != VexaGetString_text)
            return cancel;
        Report(u"TestAskText", text);
        return success;
    }
} theText;

// A command that fails, saying why.
class CFailCommand : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override
    {
        return {0x7E570000, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 5}};
    }
    const char16_t* CommandName() const override { return u"TestFail"; }
    int RunCommand(const CVexaCommandContext&) override
    {
        Report(u"TestFail", u"nothing to work on");
        return failure;
    }
} theFail;

} // namespace

VEXA_TEST_MODULE_EXPORTS(VEXA_SDK_VERSION)
