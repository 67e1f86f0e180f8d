// SPDX-License-Identifier: MIT
#include "RadioCardWidget.h"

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

void RadioCardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRadioCard(painter, QRectF(rect()), m_content, palette());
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
