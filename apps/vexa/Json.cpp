/*
 * Builds a JSON value in memory and serialises it to compact text, with no whitespace between
 * tokens. Setting a member or appending an element first turns a value of another kind into an
 * empty object or array, so a tree can grow from a default value. Text starts an empty string and
 * Write appends to it recursively, passing strings and member names through JsonQuoted. Members
 * come out in the order they were first set.
 */
#include "apps/vexa/Json.h"

#include "host/vexa/Utf8.h"

#include <charconv>
#include <cmath>

CJson::CJson(const std::u16string& text) : m_value(vexa::ToUtf8(text)) {}

CJson& CJson::Set(const std::string& key, CJson value)
{
    // Whatever a non-object held before, such as a number or an array, is discarded here.
    if (!IsObject())
        m_value = Object();
    Object& object = std::get<Object>(m_value);
    for (auto& [name, member] : object)
        if (name == key)
        {
            // A repeated key keeps its original position and takes the new value, so names stay
            // unique.
            member = std::move(value);
            return member;
        }
    object.emplace_back(key, std::move(value));
    return object.back().second;
}

const CJson* CJson::Find(const std::string& key) const
{
    if (!IsObject())
        return nullptr;
    for (const auto& [name, member] : std::get<Object>(m_value))
        if (name == key)
            return &member;
    return nullptr;
}

CJson* CJson::Find(const std::string& key)
{
    // The const_cast is sound because this overload is only callable on a non-const object.
    return const_cast<CJson*>(static_cast<const CJson&>(*this).Find(key));
}

CJson& CJson::Append(CJson value)
{
    if (!std::holds_alternative<Array>(m_value))
        m_value = Array();
    Array& array = std::get<Array>(m_value);
    array.push_back(std::move(value));
    return array.back();
}

std::string CJson::Text() const
{
    std::string out;
    Write(out);
    return out;
}

std::string JsonQuoted(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Unsigned matters: as negative chars, UTF-8 bytes from 0x80 up would pass the c < 0x20 test
    // and be escaped instead of copied unchanged.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

void CJson::Write(std::string& out) const
{
    if (std::holds_alternative<std::monostate>(m_value))
        out += "null";
    else if (const bool* b = std::get_if<bool>(&m_value))
        out += *b ? "true" : "false";
    else if (const double* d = std::get_if<double>(&m_value))
    {
        // JSON has no spelling for NaN or infinity.
        if (!std::isfinite(*d))
        {
            out += "null";
            return;
        }
        // The shortest round-trip form needs at most 24 characters, and a whole number such as 3.0
        // prints as 3.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
        out.append(buffer, result.ptr);
    }
    else if (const std::string* s = std::get_if<std::string>(&m_value))
        out += JsonQuoted(*s);
    else if (const Array* array = std::get_if<Array>(&m_value))
    {
        out += '[';
        for (size_t i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out += ',';
            (*array)[i].Write(out);
        }
        out += ']';
    }
    else
    {
        const Object& object = std::get<Object>(m_value);
        out += '{';
        for (size_t i = 0; i < object.size(); ++i)
        {
            if (i > 0)
                out += ',';
            out += JsonQuoted(object[i].first);
            out += ':';
            object[i].second.Write(out);
        }
        out += '}';
    }
}
