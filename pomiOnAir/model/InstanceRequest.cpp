// SPDX-License-Identifier: MIT
#include "InstanceRequest.h"

#include <array>

#include <QByteArray>

namespace {

// Turns a request into one line of text and back, for the channel between launches. Both
// directions use the same table of command words, so a command missing from it would encode
// without a word and could not be decoded. Links follow the word, each after a tab.
struct CommandWord {
    InstanceRequest::Command command;
    std::string_view word;
};

constexpr std::array commandWords{
    CommandWord{InstanceRequest::Command::reopen, "reopen"},
    CommandWord{InstanceRequest::Command::links, "links"},
    CommandWord{InstanceRequest::Command::refresh, "refresh"},
    CommandWord{InstanceRequest::Command::toggleCard, "toggle-card"},
    CommandWord{InstanceRequest::Command::open, "open"},
    CommandWord{InstanceRequest::Command::quit, "quit"},
};

std::string percentEncoded(std::string_view text)
{
    // Percent encoding turns a tab into %09 and a line feed into %0A, so the separators cannot
    // occur inside a link.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()))
        .toPercentEncoding()
        .toStdString();
}

std::string percentDecoded(std::string_view text)
{
    return QByteArray::fromPercentEncoding(
               QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        .toStdString();
}

} // namespace

std::string encodeRequest(const InstanceRequest& request)
{
    std::string line;
    for (const CommandWord& entry : commandWords) {
        if (entry.command == request.command) {
            line = entry.word;
        }
    }
    for (const std::string& link : request.links) {
        line += '\t';
        line += percentEncoded(link);
    }
    return line;
}

std::optional<InstanceRequest> decodeRequest(std::string_view line)
{
    const std::size_t tab = line.find('\t');
    const std::string_view word = line.substr(0, tab);
    for (const CommandWord& entry : commandWords) {
        if (entry.word != word) {
            continue;
        }
        InstanceRequest request{entry.command, {}};
        std::string_view rest = tab == std::string_view::npos ? "" : line.substr(tab);
        // Each round starts at a tab: "links", tab, "a", tab, "b" gives "a", then "b". A tab with
        // nothing after it gives one empty link.
        while (!rest.empty()) {
            rest.remove_prefix(1);
            const std::size_t next = rest.find('\t');
            request.links.push_back(percentDecoded(rest.substr(0, next)));
            rest = next == std::string_view::npos ? "" : rest.substr(next);
        }
        // Links after another command make the whole line invalid, even a single empty one.
        if (!request.links.empty() && request.command != InstanceRequest::Command::links) {
            return std::nullopt;
        }
        return request;
    }
    return std::nullopt;
}
