// SPDX-License-Identifier: MIT
#include "BundleInfo.h"

namespace {

std::optional<std::string> given(std::string_view value)
{
    // An empty value counts as not given, so versionText shows "?" for it instead of a blank.
    if (value.empty()) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

const BundleInfo& buildBundleInfo()
{
    static const BundleInfo info{given(POMI_SHORT_VERSION), given(POMI_BUILD_NUMBER)};
    return info;
}

std::string versionText(const BundleInfo& info)
{
    return info.shortVersion.value_or("?") + " (" + info.buildNumber.value_or("?") + ")";
}

const std::string& appVersionText()
{
    // Built on the first call and kept, so the returned reference stays valid for later use.
    static const std::string text = versionText(buildBundleInfo());
    return text;
}
