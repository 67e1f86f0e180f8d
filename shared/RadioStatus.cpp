// SPDX-License-Identifier: MIT
#include "RadioStatus.h"

// Maps each status to a label for people and to a name for programs. The switches have no default,
// so a compiler can warn when a new status is not handled.
std::string_view statusLabel(RadioStatus status)
{
    switch (status) {
    case RadioStatus::demo:
        return "DEMO";
    case RadioStatus::live:
        return "最新掲載曲";
    case RadioStatus::lastKnown:
        return "前回取得";
    case RadioStatus::unavailable:
        return "取得できません";
    case RadioStatus::loading:
        return "更新中";
    }
    // Reached only if the status holds a value outside the enum; the result is then an empty view.
    return {};
}

std::string_view statusName(RadioStatus status)
{
    switch (status) {
    case RadioStatus::demo:
        return "demo";
    case RadioStatus::live:
        return "live";
    case RadioStatus::lastKnown:
        return "lastKnown";
    case RadioStatus::unavailable:
        return "unavailable";
    case RadioStatus::loading:
        return "loading";
    }
    return {};
}
