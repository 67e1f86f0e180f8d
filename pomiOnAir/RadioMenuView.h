#pragma once

#include <functional>

#include <QMenu>

class RadioPanels;

// The tray's menu: the summary of the reading, then the commands. Rebuilt from the model after
// each change of a published field, from the event loop: a change may come from one of the
// menu's own actions, which must outlive its signal.
class RadioMenuView : public QMenu {
    Q_OBJECT

public:
    // `quit` ends the application.
    RadioMenuView(RadioPanels& panels, std::function<void()> quit, QWidget* parent = nullptr);

private:
    void followLater();
    void follow();

    RadioPanels& m_panels;
    std::function<void()> m_quit;
    bool m_followPending = false;
};
