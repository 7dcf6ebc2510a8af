#include "commands/CalvoraSettingsCommand.h"

#include "commands/CommandText.h"
#include "host/mox/Variant.h"
#include "host/quxel/ObjectAttributes.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/GetObject.h"
#include "host/vexa/GetString.h"
#include "settings/CalvoraWrapper.h"
#include "settings/ObjectUserData.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr const char16_t* Name = u"CalvoraSettings";

enum class Kind
{
    Bool,
    Double,
    Int
};

// One setting as the command line knows it.
struct Setting
{
    const char16_t* key;   // in the settings record
    const char16_t* shown; // in listings and the short form of options
    const char16_t* alias; // another name accepted on input, or null
    Kind kind;
    double lowest;
    double highest;
};

// In the order of the settings record.
constexpr Setting Settings[] = {
    {u"on", u"on", nullptr, Kind::Bool, 0, 1},
    {u"softening", u"softening", nullptr, Kind::Double, 0.01, 1e300},
    {u"chamfer", u"chamfer", nullptr, Kind::Bool, 0, 1},
    {u"unweld", u"unweld", nullptr, Kind::Bool, 0, 1},
    {u"auto-align-on", u"autoalign", u"auto-align-on", Kind::Bool, 0, 1},
    {u"auto-align-threshold-decimals", u"decimals", u"auto-align-threshold-decimals", Kind::Int,
     -100, 100},
};

struct Option
{
    const Setting* setting;
    CVxMoxVariant value;
};

std::u16string Lower(const std::u16string& text)
{
    std::u16string lower = text;
    for (char16_t& c : lower)
    {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower;
}

// ASCII text as narrow text; nullopt when it holds anything else.
std::optional<std::string> Ascii(const std::u16string& text)
{
    std::string narrow;
    for (const char16_t c : text)
    {
        if (c > 0x7F)
            return std::nullopt;
        narrow.push_back(static_cast<char>(c));
    }
    return narrow;
}

std::u16string NumberText(double value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return WideText(std::string(buffer, end));
}

std::u16string ValueText(const Setting& setting, const CCalvoraWrapper& settings)
{
    const CVxMoxVariant value = settings.GetValue(setting.key);
    switch (setting.kind)
    {
    case Kind::Bool:
        return value.AsBool() ? u"yes" : u"no";
    case Kind::Double:
        return NumberText(value.AsDouble());
    case Kind::Int:
        return WideText(std::to_string(value.AsInteger()));
    }
    return u"";
}

// Reads "key=value"; an error text naming the option and the problem when it is not one.
std::optional<std::u16string> ParseOption(const std::u16string& token, std::vector<Option>& options)
{
    const size_t equals = token.find(u'=');
    if (equals == std::u16string::npos || equals == 0)
        return u"\"" + token + u"\" is no option: write key=value, for example on=yes";
    const std::u16string key = Lower(token.substr(0, equals));
    const std::u16string text = token.substr(equals + 1);
    const Setting* setting = nullptr;
    for (const Setting& s : Settings)
    {
        if (key == s.shown || (s.alias != nullptr && key == s.alias))
            setting = &s;
    }
    if (setting == nullptr)
        return u"\"" + token.substr(0, equals) +
               u"\" is no setting: the settings are on, softening, chamfer, unweld, autoalign "
               u"and decimals";
    for (const Option& option : options)
    {
        if (option.setting == setting)
            return u"\"" + std::u16string(setting->shown) + u"\" is given twice";
    }

    const std::u16string quoted = u"\"" + token + u"\": ";
    const std::optional<std::string> narrow = Ascii(Lower(text));
    switch (setting->kind)
    {
    case Kind::Bool:
        if (narrow == "yes" || narrow == "true" || narrow == "on" || narrow == "1")
            options.push_back({setting, CVxMoxVariant(true)});
        else if (narrow == "no" || narrow == "false" || narrow == "off" || narrow == "0")
            options.push_back({setting, CVxMoxVariant(false)});
        else
            return quoted + u"the value must be yes or no";
        return std::nullopt;
    case Kind::Double:
    {
        double value = 0.0;
        const char* first = narrow ? narrow->data() : nullptr;
        const char* last = narrow ? narrow->data() + narrow->size() : nullptr;
        const auto [end, error] = std::from_chars(first, last, value);
        if (!narrow || narrow->empty() || error != std::errc() || end != last ||
            !std::isfinite(value))
            return quoted + u"the value must be a number";
        if (value < setting->lowest || value > setting->highest)
            return quoted + u"the value must be from 0.01 to 1e300";
        options.push_back({setting, CVxMoxVariant(value)});
        return std::nullopt;
    }
    case Kind::Int:
    {
        long long value = 0;
        const char* first = narrow ? narrow->data() : nullptr;
        const char* last = narrow ? narrow->data() + narrow->size() : nullptr;
        if (first != last && *first == '+')
            ++first;
        const auto [end, error] = std::from_chars(first, last, value);
        if (!narrow || narrow->empty() || error == std::errc::invalid_argument || end != last)
            return quoted + u"the value must be a whole number";
        if (error != std::errc() || value < setting->lowest || value > setting->highest)
            return quoted + u"the value must be from -100 to 100";
        options.push_back({setting, CVxMoxVariant(static_cast<int>(value))});
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::vector<std::u16string> Tokens(const std::u16string& line)
{
    std::vector<std::u16string> tokens;
    std::u16string token;
    for (const char16_t c : line)
    {
        if (c == u' ' || c == u'\t' || c == u',' || c == u';')
        {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        }
        else
            token.push_back(c);
    }
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

// The line of options: empty for none, nullopt when the user cancelled.
std::optional<std::u16string> GetOptionLine(const char16_t* prompt)
{
    QX_wString text;
    switch (VexaGetString(prompt, 1, text))
    {
    case VexaGetString_text:
        return std::u16string(text.Array());
    case VexaGetString_nothing:
        return std::u16string();
    default:
        return std::nullopt;
    }
}

void ListSettings(const std::vector<CVexaObjRef>& picked)
{
    std::vector<std::u16string> shared(std::size(Settings));
    std::vector<bool> varies(std::size(Settings), false);
    for (size_t i = 0; i < picked.size(); ++i)
    {
        const CVexaObject* object = picked[i].Object();
        const CCalvoraWrapper settings(object);
        std::u16string line = ObjectLabel(object) + u":";
        for (size_t s = 0; s < std::size(Settings); ++s)
        {
            const std::u16string value = ValueText(Settings[s], settings);
            line += u" " + std::u16string(Settings[s].shown) + u"=" + value;
            if (i == 0)
                shared[s] = value;
            else if (shared[s] != value)
                varies[s] = true;
        }
        PrintNote(Name, line);
    }
    if (picked.size() < 2)
        return;
    std::u16string line = u"all " + WideText(std::to_string(picked.size())) + u" objects:";
    for (size_t s = 0; s < std::size(Settings); ++s)
        line +=
            u" " + std::u16string(Settings[s].shown) + u"=" + (varies[s] ? u"varies" : shared[s]);
    PrintNote(Name, line);
}

enum class WriteResult
{
    Unchanged,
    Written,
    Failed
};

WriteResult WriteSettings(const CVexaObjRef& ref, const std::vector<Option>& options)
{
    const CVexaObject* object = ref.Object();
    if (object == nullptr)
    {
        PrintNote(Name, u"a picked object is gone");
        return WriteResult::Failed;
    }
    CCalvoraWrapper settings(object);
    std::vector<const Option*> changes;
    for (const Option& option : options)
    {
        const CVxMoxVariant current = settings.GetValue(option.setting->key);
        if (current.Type() != option.value.Type() || current != option.value)
            changes.push_back(&option);
    }
    if (changes.empty())
        return WriteResult::Unchanged;

    if (settings.UserDataForWrite() == nullptr)
    {
        const CVexaGeometry* geometry = object->Geometry();
        const bool foreign = geometry != nullptr &&
                             geometry->GetUserData(CCalvoraObjectUserData::UserDataUuid) != nullptr;
        PrintNote(Name, u"the settings of " + ObjectLabel(object) + u" cannot be written" +
                            (foreign ? u": they were stored by a newer version of Calvora" : u""));
        return WriteResult::Failed;
    }
    for (const Option* option : changes)
    {
        settings.SetValue(option->setting->key, option->value);
        if (settings.GetValue(option->setting->key) != option->value)
        {
            settings.DiscardWorkingCopy();
            PrintNote(Name, u"\"" + std::u16string(option->setting->shown) +
                                u"\" could not be stored in the settings of " +
                                ObjectLabel(object) + u"; nothing of it was changed");
            return WriteResult::Failed;
        }
    }
    const std::u16string label = ObjectLabel(object);
    if (!settings.Commit())
    {
        const CVexaDoc* doc = VexaApp().ActiveDoc();
        PrintNote(Name, u"the document refused the new settings of " + label +
                            (doc != nullptr ? u": " + WideText(doc->LastError()) : u""));
        return WriteResult::Failed;
    }
    return WriteResult::Written;
}

} // namespace

int CCalvoraSettingsCommand::RunCommand(const CVexaCommandContext&)
{
    // pick surfaces and breps
    CVexaGetObject getter;
    getter.SetCommandPrompt(u"Select surfaces and breps");
    getter.EnablePreSelect(1, 1);
    getter.SetGeometryFilter(QX_SurfaceObject | QX_BrepObject);
    getter.GetObjects(1, 0);
    if (getter.Result() != CVexaGetObject::object)
        return cancel;
    std::vector<CVexaObjRef> picked;
    for (int i = 0; i < getter.ObjectCount(); ++i)
        picked.push_back(getter.Object(i));

    // the options
    const std::optional<std::u16string> line = GetOptionLine(
        u"Settings (on=yes softening=0.1 chamfer=no unweld=no autoalign=yes decimals=10), "
        u"empty to list");
    if (!line)
        return cancel;
    std::vector<Option> options;
    for (const std::u16string& token : Tokens(*line))
    {
        if (const std::optional<std::u16string> error = ParseOption(token, options))
        {
            PrintNote(Name, *error + u"; nothing was changed");
            return failure;
        }
    }
    if (options.empty())
    {
        ListSettings(picked);
        return success;
    }

    // write them, one replacement per object that changes
    int written = 0, unchanged = 0, failed = 0;
    for (const CVexaObjRef& ref : picked)
    {
        switch (WriteSettings(ref, options))
        {
        case WriteResult::Written:
            ++written;
            break;
        case WriteResult::Unchanged:
            ++unchanged;
            break;
        case WriteResult::Failed:
            ++failed;
            break;
        }
    }
    std::u16string summary = u"changed " + WideText(std::to_string(written)) + u" of " +
                             WideText(std::to_string(picked.size())) + u" objects";
    if (unchanged > 0)
        summary += u", " + WideText(std::to_string(unchanged)) + u" had these settings already";
    if (failed > 0)
        summary += u", " + WideText(std::to_string(failed)) + u" could not be changed";
    PrintNote(Name, summary);
    return failed > 0 ? failure : success;
}
