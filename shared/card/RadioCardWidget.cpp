// SPDX-License-Identifier: MIT
#include "RadioCardWidget.h"

#include "CardDrawingThread.h"

#include <QEvent>
#include <QPainter>

RadioCardWidget::RadioCardWidget(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    refresh();
}

void RadioCardWidget::setCard(const RadioCard& card)
{
    m_card = card;
    refresh();
}

QSize RadioCardWidget::sizeHint() const
{
    return m_card.compact ? QSize(146, 146) : QSize(288, 118);
}

// Drawn anew for every paint, as a widget paints itself, and not kept: a card repaints when what
// it shows changes, and a desktop of widgets would otherwise keep a picture of each.
void RadioCardWidget::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QImage picture = drawnPicture((QSizeF(size()) * ratio).toSize(), ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture);
}

QImage RadioCardWidget::drawnPicture(const QSize& pixels, qreal ratio) const
{
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // The card's font sizes are in points of this widget's screen.
    picture.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    picture.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    picture.fill(Qt::transparent);
    const QRectF frame(rect());
    const QPalette colours = palette();
    CardDrawingThread::instance().run([&] {
        QPainter painter(&picture);
        paintRadioCard(painter, frame, m_content, colours);
    });
    return picture;
}

void RadioCardWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

void RadioCardWidget::refresh()
{
    m_content = radioCardContent(m_card, locale());
    setAccessibleName(m_content.accessibleName());
    updateGeometry();
    update();
}
