// SPDX-License-Identifier: MIT
#include "WidgetHostProtocol.h"

namespace {

constexpr std::string_view reloadCommand = "reload ";

} // namespace

namespace WidgetHostProtocol {

std::string reloadLine(std::string_view kind)
{
    std::string line(reloadCommand);
    // A kind cannot carry a line break: it would split into two requests.
    for (char character : kind) {
        line += (character == '\n' || character == '\r') ? ' ' : character;
    }
    return line;
}

std::optional<std::string> reloadKind(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (!line.starts_with(reloadCommand) || line.size() == reloadCommand.size()) {
        return std::nullopt;
    }
    return std::string(line.substr(reloadCommand.size()));
}

} // namespace WidgetHostProtocol
