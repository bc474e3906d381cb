/*
 * Checks how a JSON answer is parsed into an object, how a dotted path is read out of it as text,
 * and how deep a text may nest. Each document goes through parseJsonObject first, and its optional
 * is asserted before jsonPathText dereferences it. The nesting tests build texts on both sides of
 * kJsonNestingLimit and also probe jsonNestsWithin directly with small limits.
 */
#include "platform/json_path.h"

#include <gtest/gtest.h>

using platform::jsonPathText;
using platform::parseJsonObject;

namespace {

// "big" is 2^64 - 1, which fits only an unsigned 64-bit integer: a reader going through signed
// integers or doubles would change its digits. "dotted.key" is one member whose name holds a dot,
// while a path is split at its dots.
const char* kAnswer = R"({
  "result": "success", "code": 200, "big": 18446744073709551615, "neg": -7,
  "size": 200.0, "half": 200.5, "on": true, "off": false, "none": null, "empty": "",
  "data": {"organization": {"orgName": "东海信达科技有限公司"},
           "members": {"userId": "U1", "n": 0},
           "list": [1, "a"], "obj": {"a": 1, "b": "x"}},
  "dotted.key": "never reached"
})";

struct Case {
    const char* path;
    // Empty when the path yields no text, which differs from the empty string that the member
    // "empty" yields.
    std::optional<std::string> text;
};

TEST(JsonPath, ReadsValuesAsText)
{
    const auto doc = parseJsonObject(kAnswer);
    ASSERT_TRUE(doc);
    // A whole number loses its ".0" (200.0 reads "200") while 200.5 keeps its fraction. A null, a
    // step below a string, an index into a list and an empty path segment all give no text.
    const Case cases[] = {
        {"result", "success"},
        {"code", "200"},
        {"big", "18446744073709551615"},
        {"neg", "-7"},
        {"size", "200"},
        {"half", "200.5"},
        {"on", "true"},
        {"off", "false"},
        {"none", std::nullopt},
        {"empty", ""},
        {"missing", std::nullopt},
        {"data.organization.orgName", "东海信达科技有限公司"},
        {"data.members.userId", "U1"},
        {"data.members.n", "0"},
        {"data.members.userId.deeper", std::nullopt},
        {"data.list", R"([1,"a"])"},
        {"data.list.0", std::nullopt},
        {"data.obj", R"({"a":1,"b":"x"})"},
        {"data..obj", std::nullopt},
        {"data.", std::nullopt},
        {".data", std::nullopt},
        {"dotted.key", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonPathText(*doc, c.path), c.text) << c.path;
}

TEST(JsonPath, KeepsObjectMemberOrderInText)
{
    // The keys z, a, m are out of alphabetical order, so a sorting object type would give a, m, z
    // and fail.
    const auto doc = parseJsonObject(R"({"o": {"z": 1, "a": 2, "m": {"y": null}}})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(jsonPathText(*doc, "o"), R"({"z":1,"a":2,"m":{"y":null}})");
}

TEST(JsonPath, ParseAcceptsOnlyObjects)
{
    EXPECT_TRUE(parseJsonObject("{}"));
    EXPECT_TRUE(parseJsonObject(" {\"a\":1}\r\n"));
    for (const char* text : {"", "[]", "[{}]", "\"x\"", "200", "null", "{", "{\"a\":}", "<xml/>", "{} {}"})
        EXPECT_FALSE(parseJsonObject(text)) << text;
}

}  // namespace

namespace {
// An answer whose "data" nests arrays depth levels deep.
std::string nestedAnswer(size_t depth)
{
    return R"({"code":"200","data":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}
}  // namespace

// Reading "data" as text dumps it, which recurses once a level: a text nested deeper than
// any answer is refused before it is parsed, as an answer that is no JSON is.
TEST(JsonPath, RefusesTextsNestedDeeperThanAnyAnswer)
{
    const size_t limit = platform::kJsonNestingLimit;
    // The enclosing object is a level too: limit - 1 arrays make exactly limit levels.
    const auto deepest = parseJsonObject(nestedAnswer(limit - 1));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(jsonPathText(*deepest, "data")->size(), 2 * (limit - 1));
    for (const size_t depth : {limit, size_t(20000), size_t(100000)})
        EXPECT_FALSE(parseJsonObject(nestedAnswer(depth))) << depth;
    // parseJsonBounded reports a refusal as a discarded value, not as an empty optional.
    EXPECT_TRUE(platform::parseJsonBounded("[" + nestedAnswer(100000) + "]").is_discarded());

    // Brackets inside strings, escaped quotes included, are no nesting.
    const std::string brackets = R"({"a":")" + std::string(1000, '[') + R"(\"{{{{","b":[1]})";
    const auto doc = parseJsonObject(brackets);
    ASSERT_TRUE(doc);
    EXPECT_EQ(jsonPathText(*doc, "b"), "[1]");
    EXPECT_TRUE(platform::jsonNestsWithin("{}", 1));
    EXPECT_FALSE(platform::jsonNestsWithin("{[]}", 1));
    EXPECT_TRUE(platform::jsonNestsWithin("[][][]", 1));
}

TEST(JsonPath, ObjectsDeeperThanTheLimitAreRefusedUnread)
{
    // levels counts the outer object; inside it odd levels are arrays and even ones objects.
    // nested(3) gives {"a":[{"k":1}]}; closing counts down so that each bracket meets its partner.
    auto nested = [](int levels, const std::string& inner = "1") {
        std::string s = "{\"a\":";
        for (int i = 1; i < levels; ++i) s += i % 2 ? "[" : "{\"k\":";
        s += inner;
        for (int i = levels - 1; i >= 1; --i) s += i % 2 ? "]" : "}";
        return s + "}";
    };
    EXPECT_TRUE(parseJsonObject(nested(int(platform::kJsonNestingLimit))));
    EXPECT_FALSE(parseJsonObject(nested(int(platform::kJsonNestingLimit) + 1)));
    EXPECT_FALSE(parseJsonObject(nested(20000)));
    EXPECT_FALSE(parseJsonObject(nested(100000)));
    // Brackets inside strings, escaped quotes included, are text.
    const std::string brackets = "{\"a\":\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"}";
    const auto doc = parseJsonObject(brackets);
    ASSERT_TRUE(doc);
    // 2000 + 1 + 2000: the escaped quote is one character once read.
    EXPECT_EQ(jsonPathText(*doc, "a")->size(), 4001u);
    EXPECT_TRUE(platform::jsonNestsWithin("[[[]]]", 3));
    EXPECT_FALSE(platform::jsonNestsWithin("[[[[]]]]", 3));
    // What is not an object stays refused.
    EXPECT_FALSE(parseJsonObject("[1]"));
    EXPECT_FALSE(parseJsonObject("{\"a\":"));
}
