#include "CardDragHeader.h"

#include "CardPlacement.h"
#include "X11Desktop.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CardDragHeader::CardDragHeader(QWidget& card, QWidget& look)
    : QWidget(&card, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                         Qt::WindowDoesNotAcceptFocus)
    , m_card(&card)
    , m_look(look)
{
    setObjectName("pomiOnAir.cardStrip");
    setWindowTitle("pomiOnAir");
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The strip never becomes active, and tool tips wait for an active window otherwise.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFixedSize(CardPlacement::stripSize);
    setCursor(Qt::OpenHandCursor);
    setToolTip("ドラッグして常駐カードを移動");
    setAccessibleName("常駐カードの移動");
}

void CardDragHeader::setVisible(bool visible)
{
    if (visible) {
        X11Desktop::keepOnDesktop(*this);
        // The strip lies over the card, whose own shadow is enough.
        X11Desktop::dropShadow(*this);
    }
    QWidget::setVisible(visible);
}

void CardDragHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect band = CardPlacement::stripRect({0, 0});
    m_look.render(&painter, QPoint(), QRegion(band), QWidget::DrawChildren);

    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.025f));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.35f));
    painter.drawRoundedRect(QRectF(width() / 2.0 - 14, 3, 28, 3), 1.5, 1.5);
}

void CardDragHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_card) {
        return;
    }
    m_drag.press(QCursor::pos(), m_card->pos());
}

void CardDragHeader::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const CardDrag::Step step = m_drag.drag(QCursor::pos());
    if (step.started) {
        setCursor(Qt::ClosedHandCursor);
    }
    if (step.origin && m_card) {
        m_card->move(*step.origin);
    }
}

void CardDragHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (m_drag.release()) {
        setCursor(Qt::OpenHandCursor);
        Q_EMIT dragFinished();
    }
}
