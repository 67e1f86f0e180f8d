// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a program knows of its own build: the short version and the build number. A value the
// build did not give stays missing.
struct BundleInfo {
    std::optional<std::string> shortVersion;
    std::optional<std::string> buildNumber;

    bool operator==(const BundleInfo&) const = default;
};

// This build's information, from the project version and the build number it was built with.
const BundleInfo& buildBundleInfo();

// "0.1.0 (57)": the short version, a space and the build number in parentheses, each written as
// "?" when missing.
std::string versionText(const BundleInfo& info);

// versionText of this build, made once per process.
const std::string& appVersionText();

// The programs' reverse-DNS identifiers: the log subsystem of each.
inline constexpr std::string_view applicationIdentifier = "jp.pomi.pomiOnAir";
inline constexpr std::string_view widgetIdentifier = "jp.pomi.pomiOnAir.pomiRadioWidget";
