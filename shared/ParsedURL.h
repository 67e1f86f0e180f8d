// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The parts of an absolute URL that the system's checks look at, read as written: nothing is
// repaired, decoded or normalised except the path's percent escapes.
struct ParsedURL {
    std::string scheme;
    // Only a URL with "//" has one; an IP literal keeps its brackets. An empty host is none.
    std::optional<std::string> host;
    // The path with percent escapes decoded.
    std::string path;
    // A ":" after the host counts, even with no digits after it; so do an empty user ("//@"),
    // query ("?") and fragment ("#").
    bool hasPort = false;
    bool hasUser = false;
    bool hasPassword = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

// The text with its percent escapes decoded, as a parsed URL's path is; a "%" without two
// hexadecimal digits after it stays as it is.
std::string percentDecoded(std::string_view text);

// Nothing when the text is not an absolute URL: a scheme, then a well-formed rest, with no
// space, control character or byte outside ASCII anywhere.
std::optional<ParsedURL> parseURL(std::string_view text);
