#pragma once

#include <optional>
#include <string>
#include <string_view>

// The parts of an absolute URL that the system's checks look at, as libcurl's URL parser reads
// them. The scheme is the text as written (curl itself would report it in lower case).
struct ParsedURL {
    std::string scheme;
    std::optional<std::string> host;
    // The path with percent escapes decoded.
    std::string path;
    bool hasPort = false;
    bool hasUser = false;
    bool hasPassword = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

// Nothing when the text is not an absolute URL.
std::optional<ParsedURL> parseURL(std::string_view text);
