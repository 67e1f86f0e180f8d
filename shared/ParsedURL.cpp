// SPDX-License-Identifier: MIT
#include "ParsedURL.h"

#include <uriparser/Uri.h>

namespace {

// Owns what uriparser allocates for one parse.
class UriText {
public:
    UriText() = default;
    UriText(const UriText&) = delete;
    UriText& operator=(const UriText&) = delete;

    // A failed parse frees what it allocated itself.
    ~UriText()
    {
        if (m_parsed) {
            uriFreeUriMembersA(&m_uri);
        }
    }

    bool parse(std::string_view text)
    {
        const char* errorPosition = nullptr;
        m_parsed = uriParseSingleUriExA(&m_uri, text.data(), text.data() + text.size(),
                                        &errorPosition) == URI_SUCCESS;
        return m_parsed;
    }

    const UriUriA& uri() const { return m_uri; }

private:
    UriUriA m_uri{};
    bool m_parsed = false;
};

bool present(const UriTextRangeA& range)
{
    return range.first != nullptr;
}

std::string_view textOf(const UriTextRangeA& range)
{
    return present(range) ? std::string_view(range.first, range.afterLast) : std::string_view();
}

} // namespace

std::string percentDecoded(std::string_view text)
{
    std::string decoded(text);
    decoded.push_back('\0');
    const char* end = uriUnescapeInPlaceExA(decoded.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    decoded.resize(static_cast<std::size_t>(end - decoded.data()));
    return decoded;
}

std::optional<ParsedURL> parseURL(std::string_view text)
{
    // uriparser takes the text by its bounds, so a NUL inside is a character it refuses, not an
    // end that hides the rest.
    UriText parsed;
    if (text.empty() || !parsed.parse(text)) {
        return std::nullopt;
    }
    const UriUriA& uri = parsed.uri();
    if (!present(uri.scheme)) {
        return std::nullopt;
    }

    // A valid URL splits at its delimiters without ambiguity: scheme ":", then "//" and the
    // authority up to the first "/", "?" or "#", then the path up to "?" or "#".
    const std::string_view scheme = textOf(uri.scheme);
    std::string_view rest = text.substr(scheme.size() + 1);
    ParsedURL result;
    result.scheme = std::string(scheme);
    if (rest.starts_with("//")) {
        const std::size_t authorityEnd = rest.find_first_of("/?#", 2);
        std::string_view authority = rest.substr(2, authorityEnd - 2);
        rest =
            authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            result.hasUser = true;
            result.hasPassword = authority.substr(0, at).find(':') != std::string_view::npos;
            authority.remove_prefix(at + 1);
        }
        // An IP literal holds colons of its own; a port's colon comes after its "]".
        const std::size_t hostEnd =
            authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
        const std::string_view host = authority.substr(0, hostEnd);
        result.hasPort = hostEnd < authority.size();
        if (!host.empty()) {
            result.host = std::string(host);
        }
    }
    const std::size_t pathEnd = rest.find_first_of("?#");
    result.path = percentDecoded(rest.substr(0, pathEnd));
    const std::size_t fragment = rest.find('#');
    result.hasQuery = rest.substr(0, fragment).find('?') != std::string_view::npos;
    result.hasFragment = fragment != std::string_view::npos;
    return result;
}
