// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class RadioCardWidget;
class RadioPanels;

// The reading card as the main window and the desktop card show it: the model's reading with
// the registered cover winning, 16 points in from the edges of a 320 × 150 rounded gradient, in
// the dark scheme, without the version. Follows the model by itself.
class CardSurface : public QWidget {
    Q_OBJECT

public:
    enum class Corners {
        rounded,
        // Filled to the edges, for a window that cuts the corners itself: a rounded fill would
        // leave half-covered pixels inside a window's one-bit shape, which show dark.
        square,
    };

    CardSurface(RadioPanels& panels, Corners corners, QWidget* parent = nullptr);

Q_SIGNALS:
    // After the card has taken a new reading, station or cover.
    void cardChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    RadioPanels& m_panels;
    Corners m_corners;
    RadioCardWidget* m_card;
};
