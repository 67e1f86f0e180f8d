#pragma once

#include "LoginItem.h"

#include <functional>
#include <memory>

#include <QMenu>

class RadioPanels;
class SongExtras;

// The tray's menu: the summary of the reading, then the commands. Rebuilt from the model after
// each change of a published field, from the event loop: a change may come from one of the
// menu's own actions, which must outlive its signal.
class RadioMenuView : public QMenu {
    Q_OBJECT

public:
    // `quit` ends the application. The extras, when given, follow the summary.
    RadioMenuView(RadioPanels& panels, std::function<void()> quit, SongExtras* extras = nullptr,
                  QWidget* parent = nullptr);

    // Offers the switch for starting the application at login, just above the quit command.
    void setLoginItem(std::shared_ptr<const LoginItem> item);

private:
    void followLater();
    void follow();

    RadioPanels& m_panels;
    std::function<void()> m_quit;
    SongExtras* m_extras;
    bool m_followPending = false;
    std::shared_ptr<const LoginItem> m_loginItem;
};
