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
    explicit CardSurface(RadioPanels& panels, QWidget* parent = nullptr);

Q_SIGNALS:
    // After the card has taken a new reading, station or cover.
    void cardChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    RadioPanels& m_panels;
    RadioCardWidget* m_card;
};
