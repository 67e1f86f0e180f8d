#pragma once

#include "CardDrag.h"

#include <QPointer>
#include <QWidget>

// The strip along the desktop card's top edge, a window of its own since the card lets every
// click through: dragging it moves the card after the global mouse position. It draws the card's
// own band under a faint tint and a grip bar, so it looks the same with or without a compositor.
class CardDragHeader : public QWidget {
    Q_OBJECT

public:
    // `card` is the window the strip moves; `look` is what the strip shows beneath its tint.
    CardDragHeader(QWidget& card, QWidget& look);

    void setVisible(bool visible) override;

Q_SIGNALS:
    // The mouse was released after a drag (a press and release alone is no drag).
    void dragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> m_card;
    QWidget& m_look;
    CardDrag m_drag;
};
