// SPDX-License-Identifier: MIT
#pragma once

#include "WidgetTimeline.h"

#include <stop_token>

// What the host asks of a widget. The host calls placeholder on its GUI thread and wants it at
// once; it calls snapshot and timeline on a worker thread, for different placed widgets at the
// same time (never two at once for one widget), and asks them to give up through the token when
// their answer is no longer wanted (the widget was removed or configured anew). None throws.
class TimelineProvider {
public:
    virtual ~TimelineProvider() = default;

    // Something to draw while the widget is first laid out: no input or output.
    virtual WidgetEntry placeholder(const TimelineContext& context) const = 0;
    // An entry to show now, without network work.
    virtual WidgetEntry snapshot(const WidgetConfiguration& configuration,
                                 const TimelineContext& context, std::stop_token stop) const = 0;
    virtual WidgetTimeline timeline(const WidgetConfiguration& configuration,
                                    const TimelineContext& context, std::stop_token stop) const = 0;
};
