// SPDX-License-Identifier: MIT
#include "RadioSource.h"

namespace RadioSource {

// Turns a failure into text in two forms: a Japanese sentence for people and a fixed case name for
// programs. Both switches list every kind without a default, so a compiler can warn about a new
// kind that lacks its text.
std::string Failure::errorDescription() const
{
    switch (kind) {
    case Kind::status:
        // The only message that uses statusCode: status(404) puts "HTTP 404" in the brackets.
        return "公式サイトから取得できません（HTTP " + std::to_string(statusCode) + "）";
    case Kind::response:
        return "応答を確認できませんでした";
    case Kind::format:
        return "公式サイトの曲情報を読み取れませんでした";
    case Kind::unavailable:
        return "取得先を確認中です";
    case Kind::noRecentTracks:
        return "直近の掲載曲はありません";
    }
    return {};
}

std::string_view Failure::name() const
{
    switch (kind) {
    case Kind::status:
        return "status";
    case Kind::response:
        return "response";
    case Kind::format:
        return "format";
    case Kind::unavailable:
        return "unavailable";
    case Kind::noRecentTracks:
        return "noRecentTracks";
    }
    return {};
}

} // namespace RadioSource
