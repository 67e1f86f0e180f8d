#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSystemTrayIcon;
class RadioMenuView;
class RadioPanels;
class SongExtras;

// The application's place in the desktop's tray: the radio icon with the reading menu. A
// desktop without a tray still has the main window; Qt docks the icon once a tray appears.
class RadioTray : public QObject {
    Q_OBJECT

public:
    // The extras, when given, are listed in the menu and must outlive the tray.
    RadioTray(RadioPanels& panels, std::function<void()> quit, SongExtras* extras = nullptr);
    ~RadioTray() override;

    QSystemTrayIcon& icon() const { return *m_icon; }

    RadioMenuView& menu() const { return *m_menu; }

private:
    std::unique_ptr<RadioMenuView> m_menu;
    QSystemTrayIcon* m_icon;
};
