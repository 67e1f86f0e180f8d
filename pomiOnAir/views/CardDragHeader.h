// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// The look of the strip along the desktop card's top edge, by which the card is dragged: a faint
// tint and a grip bar over the card. The desktop surface takes the strip's pointer events; this
// view only draws.
class CardDragHeader : public QWidget {
    Q_OBJECT

public:
    explicit CardDragHeader(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
