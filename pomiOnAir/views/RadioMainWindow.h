#pragma once

#include <QMainWindow>

class RadioMainView;
class RadioPanels;

// The single main window: the main view under the "ラジオ" menu, as large as its content and no
// larger, centred once when it is built. Closing it only hides it.
class RadioMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit RadioMainWindow(RadioPanels& panels);

    RadioMainView& view() const { return *m_view; }

private:
    RadioMainView* m_view;
};
