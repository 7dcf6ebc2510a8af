#pragma once
// The arguments of one host command: plain words in order, and key=value options checked
// against the keys the command takes, each read as the type it needs. Every reader answers
// false with a message that names the option and what is wrong with its value.
#include "apps/vexa/ScriptLine.h"
#include "host/quxel/Point.h"

#include <initializer_list>
#include <string>
#include <vector>

class CVexaDoc;
class CVexaObject;

class CCommandArgs
{
public:
    explicit CCommandArgs(const std::vector<CScriptWord>& words);

    // False naming the first option whose key is not among keys (or that is given twice),
    // or the first plain word past maxPlain.
    bool Check(std::initializer_list<const char*> keys, size_t maxPlain, std::string& error) const;

    const std::vector<std::string>& Plain() const { return m_plain; }
    bool Has(const char* key) const { return Find(key) != nullptr; }
    // The value text; fallback when the option is not given.
    std::string Text(const char* key, const std::string& fallback = std::string()) const;

    // These leave value alone when the option is not given.
    bool Number(const char* key, double& value, std::string& error) const;
    bool PositiveNumber(const char* key, double& value, std::string& error) const;
    bool Integer(const char* key, int& value, std::string& error) const;
    // yes/no, on/off, true/false, 1/0.
    bool Flag(const char* key, bool& value, std::string& error) const;
    // Comma-separated numbers, exactly count of them (count 0: any number, at least one).
    bool Numbers(const char* key, size_t count, std::vector<double>& values,
                 std::string& error) const;
    bool Point(const char* key, QX_3dPoint& point, std::string& error) const;
    bool Vector(const char* key, QX_3dVector& vector, std::string& error) const;

private:
    const CScriptWord* Find(const char* key) const;

    std::vector<CScriptWord> m_options;
    std::vector<std::string> m_plain;
};

// A whole text as a finite number; false for anything else.
bool ReadNumber(const std::string& text, double& value);
// "yes", "no" and their kin; false for anything else.
bool ReadFlag(const std::string& text, bool& value);

// The geometry-library type code of a type name (point, curve, surface, brep, mesh), 0 for
// none; and back.
unsigned int ObjectTypeFromName(const std::string& name);
const char* ObjectTypeName(int type);

// Objects named by the words: "all", indices ("3" or "#3", from 0 in creation order), and
// the options name=NAME and type=TYPE (every object with that name or type). Without any of
// them, the selected objects. Each object once, in document order. False with the reason
// when a word names no object, or when nothing is given and nothing is selected.
bool ResolveObjects(const CVexaDoc& doc, const CCommandArgs& args,
                    std::vector<const CVexaObject*>& objects, std::string& error);
