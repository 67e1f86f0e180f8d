#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The lines that clients send to the widget host's socket, one request a line.
namespace WidgetHostProtocol {

// A line longer than this is no request of ours; the host drops the connection.
inline constexpr std::size_t maximumLineLength = 1024;

// "reload KIND\n"
std::string reloadLine(std::string_view kind);

// The kind of a reload line (without its line feed), or nothing when the line is not one.
std::optional<std::string> reloadKind(std::string_view line);

} // namespace WidgetHostProtocol
