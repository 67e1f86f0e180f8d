// SPDX-License-Identifier: MIT
#pragma once

#include "RadioCard.h"

#include <QImage>
#include <QWidget>

// Hosts the reading card in a window: it draws the card's content over the whole widget and
// nothing else, so the embedding view supplies the background and the padding around it. For
// screen readers it is one element whose name combines the card's texts.
class RadioCardWidget : public QWidget {
    Q_OBJECT

public:
    explicit RadioCardWidget(QWidget* parent = nullptr);

    // Redraws for new inputs; an equal card still redraws (the check time is formatted anew).
    void setCard(const RadioCard& card);

    const RadioCard& card() const { return m_card; }

    const RadioCardContent& content() const { return m_content; }

    // The frames the card is designed for, less their padding: 288 × 118 points for the full
    // layout, 146 × 146 for the compact one.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A new locale or palette changes the footer's time format or a tinted card's colour.
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    // The card over a transparent ground, drawn on the card drawing thread.
    QImage drawnPicture(const QSize& pixels, qreal ratio) const;

    RadioCard m_card;
    RadioCardContent m_content;
};
