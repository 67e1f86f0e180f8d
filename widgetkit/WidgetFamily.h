// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include <QSize>

// The sizes a widget can be placed in.
enum class WidgetFamily { systemSmall, systemMedium };

// The family's size in points: 170 x 170 (small) and 364 x 170 (medium).
QSize widgetSize(WidgetFamily family);

// The stored and command-line name of the family: "small" or "medium".
std::string_view familyName(WidgetFamily family);
std::optional<WidgetFamily> familyFromName(std::string_view name);
