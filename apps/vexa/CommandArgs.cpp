/*
 * Splits a command's words into plain words and key=value options, reads option values as numbers,
 * flags, lists, points or vectors, and resolves words to document objects. The typed readers look
 * their key up with Find and treat a missing option as success without changing the caller's
 * value, so defaults are set before the call. Find returns the first match, so it takes a call to
 * Check to turn a repeated or unknown key into an error. ResolveObjects combines plain words,
 * name= and type= into one set and turns to the selection only when none of them is given.
 */
#include "apps/vexa/CommandArgs.h"

#include "host/quxel/ObjectAttributes.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"
#include "host/vexa/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

namespace
{

std::string Lower(std::string text)
{
    // std::tolower is defined only for EOF and values that fit an unsigned char, so the lambda
    // takes its argument as one; a negative char from UTF-8 text would be undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string KeyList(std::initializer_list<const char*> keys)
{
    std::string list;
    for (const char* key : keys)
    {
        if (!list.empty())
            list += ", ";
        list += key;
    }
    return list.empty() ? "none" : list;
}

} // namespace

bool ReadNumber(const std::string& text, double& value)
{
    // strtod would accept both cases: it skips leading white space, and for empty text it stops
    // where it began, which passes the end test below and would read as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    // The whole text must be used, so "12mm" fails at the m. isfinite turns away "inf", "nan" and
    // overflow such as "1e999". The caller's value is written only after both tests.
    if (end != text.c_str() + text.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool ReadFlag(const std::string& text, bool& value)
{
    const std::string word = Lower(text);
    if (word == "yes" || word == "on" || word == "true" || word == "1")
        value = true;
    else if (word == "no" || word == "off" || word == "false" || word == "0")
        value = false;
    else
        return false;
    return true;
}

CCommandArgs::CCommandArgs(const std::vector<CScriptWord>& words)
{
    for (const CScriptWord& word : words)
    {
        // Both lists keep the order of the words. Keys are stored as typed, so that messages can
        // repeat them, and are lowered at each comparison.
        if (word.HasKey())
            m_options.push_back(word);
        else
            m_plain.push_back(word.text);
    }
}

const CScriptWord* CCommandArgs::Find(const char* key) const
{
    // Only the typed key is lowered, so callers must pass key in lower case. The pointer refers
    // into m_options and lives no longer than this object.
    for (const CScriptWord& option : m_options)
        if (Lower(option.key) == key)
            return &option;
    return nullptr;
}

bool CCommandArgs::Check(std::initializer_list<const char*> keys, size_t maxPlain,
                         std::string& error) const
{
    std::set<std::string> seen;
    for (const CScriptWord& option : m_options)
    {
        // Lowering before both tests makes Name= and name= the same option, so giving the two
        // counts as a repeat.
        const std::string key = Lower(option.key);
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) ==
            keys.end())
        {
            error = "unknown option " + option.key + "= (options: " + KeyList(keys) + ")";
            return false;
        }
        if (!seen.insert(key).second)
        {
            error = "the option " + option.key + "= is given twice";
            return false;
        }
    }
    // The word at index maxPlain is the first one too many: with a limit of 1 and the words a b c,
    // the message names b.
    if (m_plain.size() > maxPlain)
    {
        error = "unexpected word \"" + m_plain[maxPlain] + "\"";
        return false;
    }
    return true;
}

std::string CCommandArgs::Text(const char* key, const std::string& fallback) const
{
    const CScriptWord* option = Find(key);
    return option != nullptr ? option->text : fallback;
}

bool CCommandArgs::Number(const char* key, double& value, std::string& error) const
{
    const CScriptWord* option = Find(key);
    if (option == nullptr)
        return true;
    if (ReadNumber(option->text, value))
        return true;
    error = std::string(key) + "=" + option->text + " is not a finite number";
    return false;
}

bool CCommandArgs::PositiveNumber(const char* key, double& value, std::string& error) const
{
    // Starts from the caller's value, so that without the option the assignment at the end writes
    // the same value back.
    double read = value;
    if (!Number(key, read, error))
        return false;
    // Has limits the test to a value that was typed: a caller's default of 0 or below passes
    // through unchanged.
    if (Has(key) && !(read > 0.0))
    {
        error = std::string(key) + "=" + Text(key) + " must be above 0";
        return false;
    }
    value = read;
    return true;
}

bool CCommandArgs::Integer(const char* key, int& value, std::string& error) const
{
    const CScriptWord* option = Find(key);
    if (option == nullptr)
        return true;
    double read = 0.0;
    // "3.0" and "1e3" pass as 3 and 1000, while "2.5" fails the floor test. The bound of 1e9 is
    // tested before the cast and keeps it within a 32-bit int.
    if (ReadNumber(option->text, read) && read == std::floor(read) && std::fabs(read) < 1e9)
    {
        value = static_cast<int>(read);
        return true;
    }
    error = std::string(key) + "=" + option->text + " is not a whole number";
    return false;
}

bool CCommandArgs::Flag(const char* key, bool& value, std::string& error) const
{
    const CScriptWord* option = Find(key);
    if (option == nullptr)
        return true;
    if (ReadFlag(option->text, value))
        return true;
    error = std::string(key) + "=" + option->text + " is neither yes nor no";
    return false;
}

bool CCommandArgs::Numbers(const char* key, size_t count, std::vector<double>& values,
                           std::string& error) const
{
    const CScriptWord* option = Find(key);
    if (option == nullptr)
        return true;
    std::vector<double> read;
    size_t begin = 0;
    const std::string& text = option->text;
    // For "1,2,3" the commas at 1 and 3 give the pieces "1", "2" and "3", and the last one ends
    // the loop as no comma follows. "1,2," fails, because its last piece is empty, and so does "1,
    // 2", because of the space.
    for (;;)
    {
        const size_t comma = text.find(',', begin);
        double value = 0.0;
        if (!ReadNumber(
                text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin),
                value))
        {
            error = std::string(key) + "=" + text + " is not a list of finite numbers";
            return false;
        }
        read.push_back(value);
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    if (count != 0 && read.size() != count)
    {
        error = std::string(key) + "=" + text + " needs " + std::to_string(count) +
                " numbers separated by commas";
        return false;
    }
    // Replaced only after every piece and the count have passed, so a failure leaves the caller's
    // list as it was.
    values = std::move(read);
    return true;
}

bool CCommandArgs::Point(const char* key, QX_3dPoint& point, std::string& error) const
{
    std::vector<double> values;
    if (!Numbers(key, 3, values, error))
        return false;
    // Numbers succeeds with either exactly three values or, when the option is missing, none; in
    // the second case point keeps its default.
    if (!values.empty())
        point = QX_3dPoint{values[0], values[1], values[2]};
    return true;
}

bool CCommandArgs::Vector(const char* key, QX_3dVector& vector, std::string& error) const
{
    std::vector<double> values;
    if (!Numbers(key, 3, values, error))
        return false;
    // As in Point, an empty list means that the option was not given.
    if (!values.empty())
        vector = QX_3dVector{values[0], values[1], values[2]};
    return true;
}

unsigned int ObjectTypeFromName(const std::string& name)
{
    const std::string word = Lower(name);
    if (word == "point")
        return QX_PointObject;
    if (word == "curve")
        return QX_CurveObject;
    if (word == "surface")
        return QX_SurfaceObject;
    if (word == "brep")
        return QX_BrepObject;
    if (word == "mesh")
        return QX_MeshObject;
    // ResolveObjects takes 0 as the sign of an unknown name, so no type listed above may have that
    // code.
    return 0;
}

const char* ObjectTypeName(int type)
{
    switch (type)
    {
    case QX_PointObject:
        return "point";
    case QX_CurveObject:
        return "curve";
    case QX_SurfaceObject:
        return "surface";
    case QX_BrepObject:
        return "brep";
    case QX_MeshObject:
        return "mesh";
    default:
        return "none";
    }
}

bool ResolveObjects(const CVexaDoc& doc, const CCommandArgs& args,
                    std::vector<const CVexaObject*>& objects, std::string& error)
{
    // One mark per object instead of a list of hits: "3 1 3" marks 1 and 3, and the last loop
    // returns each once in document order.
    std::vector<bool> chosen(static_cast<size_t>(doc.ObjectCount()), false);
    // Records that something was asked for, not that anything was found. So type=mesh in a
    // document without meshes succeeds with an empty list instead of falling back on the
    // selection.
    bool named = false;
    for (const std::string& word : args.Plain())
    {
        named = true;
        if (Lower(word) == "all")
        {
            std::fill(chosen.begin(), chosen.end(), true);
            continue;
        }
        const std::string digits = !word.empty() && word[0] == '#' ? word.substr(1) : word;
        double index = -1.0;
        // The digits test refuses forms that ReadNumber accepts, such as "1e1", "+2" and "0x2". A
        // lone "#" leaves empty digits, which ReadNumber refuses.
        if (!ReadNumber(digits, index) || index != std::floor(index) || index < 0 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
        {
            error = "\"" + word + "\" names no object: give an index (0 to " +
                    std::to_string(doc.ObjectCount() - 1) + "), all, name=NAME or type=TYPE";
            return false;
        }
        // Compared while still a double, so a huge index such as 99999999999 is refused before the
        // cast to size_t.
        if (index >= doc.ObjectCount())
        {
            error = "the document has no object " + word + " (it has " +
                    std::to_string(doc.ObjectCount()) + ")";
            return false;
        }
        chosen[static_cast<size_t>(index)] = true;
    }
    if (args.Has("name"))
    {
        named = true;
        const std::u16string name = vexa::FromUtf8(args.Text("name"));
        bool found = false;
        for (int i = 0; i < doc.ObjectCount(); ++i)
            if (doc.ObjectAt(i)->Attributes().name.Str() == name)
                chosen[static_cast<size_t>(i)] = found = true;
        // A name without a match is an error, whereas a valid type without a match is not.
        if (!found)
        {
            error = "the document has no object named \"" + args.Text("name") + "\"";
            return false;
        }
    }
    if (args.Has("type"))
    {
        named = true;
        const unsigned int type = ObjectTypeFromName(args.Text("type"));
        if (type == 0)
        {
            error = "type=" + args.Text("type") +
                    " is no object type (point, curve, surface, brep, mesh)";
            return false;
        }
        for (int i = 0; i < doc.ObjectCount(); ++i)
            if (static_cast<unsigned int>(doc.ObjectAt(i)->ObjectType()) == type)
                chosen[static_cast<size_t>(i)] = true;
    }
    // Cleared only once all words and options have resolved, so the errors above leave the
    // caller's list untouched.
    objects.clear();
    if (!named)
    {
        for (int i = 0; i < doc.ObjectCount(); ++i)
            if (doc.IsSelected(doc.ObjectAt(i)))
                objects.push_back(doc.ObjectAt(i));
        if (objects.empty())
        {
            error = "no objects given and none selected";
            return false;
        }
        return true;
    }
    for (int i = 0; i < doc.ObjectCount(); ++i)
        if (chosen[static_cast<size_t>(i)])
            objects.push_back(doc.ObjectAt(i));
    return true;
}
