/*
 * Collects references to document objects, from the current selection if it fits and otherwise by
 * prompting in a loop. An answer is looked up in the document, tested by Accepts(), compared with
 * the earlier picks and then added to m_picked; a failed step is explained through Refuse() and
 * the loop asks again. The picks and m_result stay in the getter until the next GetObjects() call,
 * so the filter, prompt and other settings have to be in place before that call.
 */
#include "host/vexa/GetObject.h"

#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"
#include "host/vexa/UserInput.h"
#include "host/vexa/Utf8.h"

#include <algorithm>

namespace
{

// Knows single type codes only; a combined mask would fall to the default text, which is why
// TypeNames() splits the mask into bits.
const char16_t* TypeName(int type)
{
    switch (type)
    {
    case QX_PointObject:
        return u"point";
    case QX_CurveObject:
        return u"curve";
    case QX_SurfaceObject:
        return u"surface";
    case QX_BrepObject:
        return u"brep";
    case QX_MeshObject:
        return u"mesh";
    default:
        return u"object without geometry";
    }
}

std::u16string TypeNames(unsigned int mask)
{
    std::u16string names;
    // Mask 5 tries bits 1, 2 and 4 and stops at 8. The test for zero matters when the top bit is
    // set: the shift then pushes the bit out, and 0 <= mask would hold for ever.
    for (unsigned int bit = 1; bit != 0 && bit <= mask; bit <<= 1)
    {
        if ((mask & bit) == 0)
            continue;
        if (!names.empty())
            names += u", ";
        names += TypeName(static_cast<int>(bit));
    }
    return names;
}

// How messages name an object: its name, or its place in the document.
std::u16string Describe(const CVexaDoc& doc, const CVexaObject& object)
{
    const std::u16string& name = object.Attributes().name.Str();
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about u"x" + string at -O3.
    std::u16string text = u"The object ";
    if (!name.empty())
    {
        text += u'"';
        text += name;
        text += u'"';
    }
    else
        for (int i = 0; i < doc.ObjectCount(); ++i)
            if (doc.ObjectAt(i) == &object)
            {
                text += u'#';
                text += vexa::FromUtf8(std::to_string(i));
            }
    text += u" (";
    text += TypeName(object.ObjectType());
    text += u')';
    return text;
}

} // namespace

void CVexaGetObject::EnablePreSelect(int enable, int ignoreUnacceptable)
{
    m_preSelect = enable != 0;
    m_ignoreUnacceptable = ignoreUnacceptable != 0;
}

bool CVexaGetObject::Accepts(const CVexaObject* object) const
{
    // One shared bit with the filter is enough, and filter 0 lets every non-null object through.
    return object != nullptr &&
           (m_filter == 0 || (static_cast<unsigned int>(object->ObjectType()) & m_filter) != 0);
}

int CVexaGetObject::GetObjects(int minimum, int maximum)
{
    m_picked.clear();
    CVexaDoc* doc = VexaApp().ActiveDoc();
    if (doc == nullptr)
        return m_result = cancel;
    // With the minimum at least 1 an empty answer cannot count as a finished pick. A call with (3,
    // 2) becomes (3, 3), while a maximum of 0 stays unbounded.
    minimum = std::max(minimum, 1);
    if (maximum != 0 && maximum < minimum)
        maximum = minimum;

    // The selection is taken whole or not at all. With minimum 2 and maximum 3, four acceptable
    // objects are not cut down to three: the user is asked and starts with no picks.
    if (m_preSelect && doc->SelectedObjectCount() > 0)
    {
        std::vector<CVexaObjRef> selected;
        bool voided = false;
        for (int i = 0; i < doc->SelectedObjectCount(); ++i)
        {
            const CVexaObject* object = doc->SelectedObject(i);
            if (Accepts(object))
                selected.emplace_back(object);
            else if (!m_ignoreUnacceptable)
                voided = true;
        }
        const int count = static_cast<int>(selected.size());
        if (!voided && count >= minimum && (maximum == 0 || count <= maximum))
        {
            m_picked = std::move(selected);
            // Here "object" is the Result value; the loop's local variable of that name is out of
            // scope.
            return m_result = object;
        }
    }

    CVexaUserInput& input = VexaApp().UserInput();
    CVexaPromptRequest request;
    request.kind = CVexaPromptRequest::Kind::Objects;
    request.text = m_prompt.Str();
    for (;;)
    {
        const CVexaAnswer answer = input.NextAnswer(request);
        const CVexaObject* picked = nullptr;
        switch (answer.kind)
        {
        case CVexaAnswer::Kind::Cancel:
            // Drops picks made before the cancel, so ObjectCount() is 0 afterwards.
            m_picked.clear();
            return m_result = cancel;
        case CVexaAnswer::Kind::Nothing:
            if (ObjectCount() >= minimum)
                return m_result = object;
            // The result "nothing" needs an empty pick list: with minimum 2 and one object picked,
            // an empty answer is refused even when m_acceptNothing is set.
            if (ObjectCount() == 0 && m_acceptNothing)
                return m_result = nothing;
            input.Refuse(u"Select at least " + vexa::FromUtf8(std::to_string(minimum)) +
                         (minimum == 1 ? u" object." : u" objects."));
            continue;
        case CVexaAnswer::Kind::Object:
            picked = doc->LookupObject(answer.objectId);
            if (picked == nullptr)
            {
                input.Refuse(u"The document has no object " + QX_UuidToString(answer.objectId) +
                             u".");
                continue;
            }
            break;
        case CVexaAnswer::Kind::Index:
            picked = doc->ObjectAt(answer.index);
            if (picked == nullptr)
            {
                input.Refuse(u"The document has no object #" +
                             vexa::FromUtf8(std::to_string(answer.index)) + u" (it has " +
                             vexa::FromUtf8(std::to_string(doc->ObjectCount())) + u").");
                continue;
            }
            break;
        case CVexaAnswer::Kind::Name:
        {
            // Several objects may share a name: the first one that can still be picked.
            const CVexaObject* named = nullptr;
            // Stops at the first namesake that passes the filter and is not picked yet, so giving
            // the same name twice can pick two different objects.
            for (int i = 0; i < doc->ObjectCount() && picked == nullptr; ++i)
            {
                const CVexaObject* candidate = doc->ObjectAt(i);
                if (candidate->Attributes().name.Str() != answer.text)
                    continue;
                if (named == nullptr)
                    named = candidate;
                const bool taken = std::any_of(
                    m_picked.begin(), m_picked.end(),
                    [&](const auto& r) { return r.ObjectUuid() == candidate->Attributes().id; });
                if (Accepts(candidate) && !taken)
                    picked = candidate;
            }
            // Falling back to the first namesake lets the checks below say why it is refused,
            // instead of claiming that no such object exists.
            if (picked == nullptr)
                picked = named;
            if (picked == nullptr)
            {
                input.Refuse(u"The document has no object named \"" + answer.text + u"\".");
                continue;
            }
            break;
        }
        case CVexaAnswer::Kind::Number:
        case CVexaAnswer::Kind::Text:
            input.Refuse(u"Select objects; a number is no answer here.");
            continue;
        }

        if (!Accepts(picked))
        {
            input.Refuse(Describe(*doc, *picked) + u" is not of a kind asked for (" +
                         TypeNames(m_filter) + u").");
            continue;
        }
        // Picks are compared by identifier, so an object counts as the same whether it was given
        // by index, name or id.
        if (std::any_of(m_picked.begin(), m_picked.end(),
                        [&](const auto& r) { return r.ObjectUuid() == picked->Attributes().id; }))
        {
            input.Refuse(Describe(*doc, *picked) + u" is picked already.");
            continue;
        }
        m_picked.emplace_back(picked);
        // Reaching the maximum ends the pick without waiting for an empty answer; with maximum 0
        // only an empty answer or a cancel ends it.
        if (maximum != 0 && ObjectCount() >= maximum)
            return m_result = object;
    }
}
