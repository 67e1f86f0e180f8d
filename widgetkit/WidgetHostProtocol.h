// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The lines that clients send to the widget host on its session channel, one request a line.
namespace WidgetHostProtocol {

// The host's session channel, "pomi-widget-host.socket" in the runtime folder.
inline constexpr std::string_view channelName = "pomi-widget-host";

// A line longer than this is no request of ours; the host drops the connection.
inline constexpr std::size_t maximumLineLength = 1024;

// "reload KIND", without the line feed.
std::string reloadLine(std::string_view kind);

// The kind of a reload line, or nothing when the line is not one.
std::optional<std::string> reloadKind(std::string_view line);

} // namespace WidgetHostProtocol
