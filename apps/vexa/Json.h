#pragma once
// JSON values for the program's `--json` results: one line per command, written by a
// machine for a machine, so the writer is compact and exact (numbers in the shortest text
// that reads back the same, every control character escaped, UTF-8 passed through).
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class CJson
{
public:
    using Array = std::vector<CJson>;
    // Members in the order they were set, so that lines read well and compare as text.
    using Object = std::vector<std::pair<std::string, CJson>>;

    CJson() = default; // null
    CJson(std::nullptr_t) {}
    CJson(bool value) : m_value(value) {}
    CJson(int value) : m_value(static_cast<double>(value)) {}
    CJson(int64_t value) : m_value(static_cast<double>(value)) {}
    CJson(size_t value) : m_value(static_cast<double>(value)) {}
    CJson(double value) : m_value(value) {}
    CJson(const char* text) : m_value(std::string(text)) {}
    CJson(std::string text) : m_value(std::move(text)) {}
    CJson(const std::u16string& text);
    CJson(Array array) : m_value(std::move(array)) {}

    static CJson MakeObject()
    {
        CJson json;
        json.m_value = Object();
        return json;
    }
    static CJson MakeArray()
    {
        CJson json;
        json.m_value = Array();
        return json;
    }

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool IsObject() const { return std::holds_alternative<Object>(m_value); }
    // The members of an object, in order; null for anything else.
    const Object* Members() const { return std::get_if<Object>(&m_value); }

    // Sets a member of an object (a null value becomes an object first); a member already
    // there keeps its place and takes the new value.
    CJson& Set(const std::string& key, CJson value);
    // The member, or null when there is none or this is no object.
    const CJson* Find(const std::string& key) const;
    CJson* Find(const std::string& key);
    // Appends to an array (a null value becomes an array first).
    CJson& Append(CJson value);

    // Compact text on one line. Numbers that are not finite (JSON has none) are written as
    // null.
    std::string Text() const;

private:
    void Write(std::string& out) const;
    std::variant<std::monostate, bool, double, std::string, Array, Object> m_value;
};

// text as a JSON string literal, quotes included.
std::string JsonQuoted(const std::string& text);
