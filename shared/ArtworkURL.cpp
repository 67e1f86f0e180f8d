// SPDX-License-Identifier: MIT
#include "ArtworkURL.h"

#include "HtmlText.h"
#include "ParsedURL.h"

// Parses the URL once, then refuses it at the first part that departs from the accepted form.
bool isAcceptedArtworkURL(std::string_view url, std::string_view coverImageHost)
{
    const std::optional<ParsedURL> parsed = parseURL(url);
    if (!parsed || parsed->scheme != "https") {
        return false;
    }
    if (!parsed->host || *parsed->host != coverImageHost) {
        return false;
    }
    if (parsed->hasPort || parsed->hasUser || parsed->hasPassword || parsed->hasQuery ||
        parsed->hasFragment) {
        return false;
    }
    // Anchored at both ends, so 39 or 41 digits fail.
    return HtmlText::matchesPattern(u"^/image/[A-Fa-f0-9]{40}$", HtmlText::fromUtf8(parsed->path));
}
