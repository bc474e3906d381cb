/*
 * Builds the Json head and rows that a test joins into one offer, and saves such an offer to a
 * temporary directory in code page 936. The text helpers make a field of a chosen length and count
 * how often a text appears in what was read back.
 */
#pragma once
// Offer files for the builders, written as the workspace writes them (system code page, CR LF).
#include "platform/codec.h"
#include "platform/json_path.h"
#include "support/temp_dir.h"

#include <string>

namespace offertest {

using platform::Json;

inline std::filesystem::path writeJson(const testsupport::TempDir& dir, const std::string& name, const Json& j)
{
    const auto path = dir / name;
    testsupport::writeFile(path, platform::utf8ToCp936(j.dump()) + "\r\n");
    return path;
}

inline std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Occurrences of a text.
inline size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search goes on after the whole match, so "aa" counts once in "aaa". The part must not be
    // empty: the position would not move on and the loop would not end.
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
    return n;
}

inline Json offerRow(const std::string& type, const std::string& name, const std::string& price,
                     const std::string& remark = "备注")
{
    return {{"detailType", type}, {"name", name}, {"price", price}, {"remark", remark}};
}

inline Json offerHead()
{
    Json b;
    b["Project"] = {{"projectCode", "ZC2026-018"}, {"projectName", "办公设备采购"}, {"pageNum", "2"}};
    b["Package"] = {{"packageName", "台式计算机"}, {"projectCode", "ZC2026-018"}, {"projectName", "办公设备采购"},
                    {"packageNum", "2"}};
    b["Delivery"] = {{"deliveryDate", "合同签订后30日"}, {"deliveryAddress", "采购人指定地点"}};
    b["offerSum"] = "98765.40";
    return b;
}

}  // namespace offertest
