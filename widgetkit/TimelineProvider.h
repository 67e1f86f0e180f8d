// SPDX-License-Identifier: MIT
#pragma once

#include "WidgetTimeline.h"

#include <functional>
#include <stop_token>

// What the host asks of a widget, always on its GUI thread. Placeholder answers at once.
// Snapshot and timeline answer through the reply they are handed, once, from whatever thread the
// provider does its work on (possibly before they return), so that the GUI thread never waits
// for them. Calls for different placed widgets may overlap; one widget never has two at once.
// The token asks a call to give up when its answer is no longer wanted (the widget was removed or
// configured anew); it still answers. None throws.
class TimelineProvider {
public:
    using EntryReply = std::function<void(WidgetEntry)>;
    using TimelineReply = std::function<void(WidgetTimeline)>;

    virtual ~TimelineProvider() = default;

    // Something to draw while the widget is first laid out: no input or output.
    virtual WidgetEntry placeholder(const TimelineContext& context) const = 0;
    // An entry to show now, without network work.
    virtual void snapshot(const WidgetConfiguration& configuration, const TimelineContext& context,
                          std::stop_token stop, EntryReply reply) const = 0;
    virtual void timeline(const WidgetConfiguration& configuration, const TimelineContext& context,
                          std::stop_token stop, TimelineReply reply) const = 0;
};
