#pragma once

#include <QWidget>

class CardDragHeader;
class CardSurface;
class DefaultsStore;
class RadioPanels;

// The desktop card: a frameless card window below ordinary windows on every workspace, which
// takes no focus and lets every click through, and its drag strip above it. Built where the
// stored place (or the default corner) puts it; shown and hidden as a whole.
class DesktopCardPanel : public QWidget {
    Q_OBJECT

public:
    DesktopCardPanel(RadioPanels& panels, DefaultsStore& defaults);

    void setVisible(bool visible) override;

    CardDragHeader& strip() const { return *m_strip; }

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    // Pulls the card back inside the screen after a drag and stores where it ended.
    void settle();

    DefaultsStore& m_defaults;
    CardSurface* m_surface;
    CardDragHeader* m_strip;
};
