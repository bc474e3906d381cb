#include "platform/json_depth.h"
#include "platform/json_path.h"

#include <gtest/gtest.h>

using platform::jsonPathText;
using platform::parseJsonObject;

namespace {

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
    std::optional<std::string> text;
};

TEST(JsonPath, ReadsValuesAsText)
{
    const auto doc = parseJsonObject(kAnswer);
    ASSERT_TRUE(doc);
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

TEST(JsonDepth, TextsDeeperThanTheLimitAreRefusedUnread)
{
    auto nested = [](int levels, const std::string& inner = "1") {
        std::string s = "{\"a\":";
        for (int i = 1; i < levels; ++i) s += i % 2 ? "[" : "{\"k\":";
        s += inner;
        for (int i = levels - 1; i >= 1; --i) s += i % 2 ? "]" : "}";
        return s + "}";
    };
    EXPECT_TRUE(platform::parseJsonBounded(nested(platform::JsonDepthLimit)));
    EXPECT_FALSE(platform::parseJsonBounded(nested(platform::JsonDepthLimit + 1)));
    EXPECT_FALSE(platform::parseJsonBounded(nested(20000)));
    EXPECT_FALSE(platform::parseJsonBounded(nested(100000)));
    // Brackets inside strings, escaped quotes included, are text.
    const std::string brackets = "{\"a\":\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"}";
    const auto doc = platform::parseJsonBounded(brackets);
    ASSERT_TRUE(doc);
    EXPECT_EQ(jsonPathText(*doc, "a")->size(), 4001u);
    EXPECT_TRUE(platform::jsonDepthWithin("[[[]]]", 3));
    EXPECT_FALSE(platform::jsonDepthWithin("[[[[]]]]", 3));
    // What is not an object stays refused.
    EXPECT_FALSE(platform::parseJsonBounded("[1]"));
    EXPECT_FALSE(platform::parseJsonBounded("{\"a\":"));
}
