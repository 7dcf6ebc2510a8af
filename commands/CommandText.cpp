/*
 * Turns objects and UTF-8 messages into wide text, which callers join into one note for PrintNote
 * to send to the command line.
 */
#include "commands/CommandText.h"

#include "host/vexa/App.h"
#include "host/vexa/Object.h"
#include "ulx/text/UTF.h"

std::u16string ObjectLabel(const QX_UUID& objectId, const std::u16string& name)
{
    if (!name.empty())
        return u"\"" + name + u"\"";
    return u"{" + QX_UuidToString(objectId) + u"}";
}

std::u16string ObjectLabel(const CVexaObject* object)
{
    // Callers pass a reference's object unchecked, so null must still give a label.
    if (object == nullptr)
        return u"(no object)";
    return ObjectLabel(object->Attributes().id, object->Attributes().name.Array());
}

void PrintNote(const char16_t* command, const std::u16string& text)
{
    VexaApp().Print(std::u16string(command) + u": " + text);
}

std::u16string WideText(const std::string& text)
{
    CUlx_UTF utf;
    // The length counts bytes, not characters: "é" counts as 2.
    utf.SetUtf8(text.c_str(), static_cast<int>(text.size()));
    return utf.GetWide().Text();
}
