// SPDX-License-Identifier: MIT
#pragma once

#include "RadioCard.h"
#include "RadioEntry.h"
#include "WidgetDeclaration.h"
#include "WidgetFamily.h"

#include <QUrl>
#include <QWidget>

class RadioCardWidget;

// What the widget shows for an entry in a family, decided without painting.
struct WidgetCardModel {
    // Compact for the small family; with this program's version.
    RadioCard card;
    // Points between the container's edges and the card, on all four sides.
    int padding = 16;
    // What a click on the widget opens; empty if the link would not parse.
    QUrl url;
};

WidgetCardModel widgetCardModel(const RadioEntry& entry, WidgetFamily family);

// The widget's view of one entry: the reading card, padded, on the card gradient that fills the
// container edge to edge (the host rounds the corners), always in the dark scheme whatever the
// desktop's.
class WidgetCard final : public QWidget {
public:
    // Keeps no copy of the entry: the reading card holds what it draws.
    WidgetCard(const RadioEntry& entry, WidgetFamily family, QWidget* parent = nullptr);

    const RadioCardWidget& card() const { return *m_card; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RadioCardWidget* m_card;
};

// The view the host is given: the card and its link.
WidgetContent widgetCardContent(const RadioEntry& entry, WidgetFamily family);
