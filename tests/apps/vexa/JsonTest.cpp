// The program's JSON lines: compact, exact numbers, every control character escaped.
#include "apps/vexa/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace
{

TEST(VexaJson, MembersKeepTheirOrderAndAreReplacedInPlace)
{
    // Members are set out of alphabetical order, so a writer that sorted its keys would put "a"
    // first and fail the exact text comparison below.
    CJson json = CJson::MakeObject();
    json.Set("b", 1);
    json.Set("a", true);
    // Setting "b" again changes its value from a number to a string but leaves it ahead of "a".
    json.Set("b", "two");
    // Set gives access to the stored member, so Append fills the array inside json, and nullptr is
    // written as null.
    json.Set("list", CJson::MakeArray()).Append(nullptr);
    EXPECT_EQ(json.Text(), R"({"b":"two","a":true,"list":[null]})");
}

TEST(VexaJson, TextsAndNumbersReadBackExactly)
{
    const std::string text = std::string("quote \" back \\ tab \t nl \n ctl \x01 del \x7f ") +
                             "\xC3\xA9 \xE2\x82\xAC"; // é €
    CJson json = CJson::MakeObject();
    json.Set("text", text);
    json.Set("third", 1.0 / 3.0);
    json.Set("big", 1e300);
    // 2^53 is 9007199254740992, sixteen digits that a shortened number format would lose.
    json.Set("count", int64_t(1) << 53);
    json.Set("nan", std::numeric_limits<double>::quiet_NaN());
    const nlohmann::json read = nlohmann::json::parse(json.Text());
    EXPECT_EQ(read["text"], text);
    EXPECT_EQ(read["third"].get<double>(), 1.0 / 3.0);
    EXPECT_EQ(read["big"].get<double>(), 1e300);
    EXPECT_EQ(read["count"].get<int64_t>(), int64_t(1) << 53);
    EXPECT_TRUE(read["nan"].is_null()) << "JSON has no NaN";
    EXPECT_EQ(json.Text().find('\n'), std::string::npos) << "one line per result";
}

} // namespace
