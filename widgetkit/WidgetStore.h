// SPDX-License-Identifier: MIT
#pragma once

#include "WidgetFamily.h"
#include "WidgetTimeline.h"

#include <string>
#include <string_view>
#include <vector>

#include <QPoint>

// One widget that the user placed on the desktop.
struct PlacedWidget {
    // Unique among the placed widgets, and never reused.
    std::string id;
    std::string kind;
    WidgetFamily family = WidgetFamily::systemSmall;
    // The window's top-left corner in global coordinates.
    QPoint position;
    WidgetConfiguration configuration;

    bool operator==(const PlacedWidget&) const = default;
};

// Where the host keeps its placed widgets across restarts.
class WidgetStore {
public:
    virtual ~WidgetStore() = default;

    // Every record this build can use, in the order they were first placed. Any other (damaged,
    // or written by a newer build) is skipped, said so in the log, and left as it is.
    virtual std::vector<PlacedWidget> load() = 0;
    // Adds the widget, or replaces the record of the same id; false when nothing was written.
    virtual bool save(const PlacedWidget& widget) = 0;
    virtual bool remove(std::string_view id) = 0;
};
