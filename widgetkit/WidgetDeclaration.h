// SPDX-License-Identifier: MIT
#pragma once

#include "ConfigurationIntent.h"
#include "TimelineProvider.h"
#include "WidgetFamily.h"
#include "WidgetTimeline.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QUrl>
#include <QWidget>

// What the view makes of one entry: a widget that draws it at the family's size, and the link
// that a click on the placed widget opens.
struct WidgetContent {
    // Drawn only: the host takes the mouse for dragging, clicks and the context menu.
    std::unique_ptr<QWidget> widget;
    // Empty: a click opens nothing.
    QUrl url;
};

// Called on the GUI thread with every entry the host shows.
using WidgetView = std::function<WidgetContent(const WidgetEntry& entry, WidgetFamily family)>;

// A view written against the widget's own entry type.
template <TimelineEntry Entry, typename View>
WidgetView makeWidgetView(View view)
{
    return [view = std::move(view)](const WidgetEntry& entry, WidgetFamily family) {
        return std::invoke(view, entry.value<Entry>(), family);
    };
}

// Whether the view draws the next entry just as it draws the one on show, so that the host keeps
// what it shows instead of drawing it anew.
using WidgetLook = std::function<bool(const WidgetEntry& shown, const WidgetEntry& next)>;

// The same, written against the widget's own entry type.
template <TimelineEntry Entry, typename Same>
WidgetLook makeWidgetLook(Same same)
{
    return [same = std::move(same)](const WidgetEntry& shown, const WidgetEntry& next) {
        return shown.holds<Entry>() && next.holds<Entry>() &&
               std::invoke(same, shown.value<Entry>(), next.value<Entry>());
    };
}

// Everything the host needs to offer, place, configure, refresh and draw one kind of widget.
struct WidgetDeclaration {
    // Names the widget in reload requests and in the host's store.
    std::string kind;
    // The gallery's texts.
    std::string displayName;
    std::string description;
    // In the order the gallery offers them.
    std::vector<WidgetFamily> supportedFamilies;
    // When false, the host insets the view by its own margins and draws its own background
    // around it; widgets that draw edge to edge switch them off.
    bool contentMarginsEnabled = true;
    ConfigurationIntent intent;
    std::shared_ptr<const TimelineProvider> provider;
    WidgetView view;
    // None: every entry is drawn anew.
    WidgetLook sameLook;
};
