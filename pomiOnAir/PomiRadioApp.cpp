// SPDX-License-Identifier: MIT
// The pomiOnAir program: the model with its main window, desktop card and tray, one running
// instance per session.
#include "BootClockTimer.h"
#include "BundleInfo.h"
#include "DesktopCardPanel.h"
#include "DesktopLinkOpener.h"
#include "DesktopSurfaces.h"
#include "FavouriteArtistsDialog.h"
#include "FavouriteWatch.h"
#include "LoginItem.h"
#include "OnAirApplication.h"
#include "PanelDialogs.h"
#include "RadioMainWindow.h"
#include "RadioPanels.h"
#include "RadioTray.h"
#include "SongExtras.h"

#include <QCoreApplication>

namespace {

// What lives beside the model for the whole run. The tray is declared last, so it goes first:
// its menu lists the extras.
class Companions : public QObject {
public:
    explicit Companions(RadioPanels& panels)
        : m_panels(panels)
        , m_extras(panels, std::make_unique<DBusNotificationSender>(QDBusConnection::sessionBus()))
        , m_favouriteSender(QDBusConnection::sessionBus())
        , m_favourites(panels,
                       FavouriteWatchServices{
                           .source = panels.readingSource(),
                           .timer = m_favouriteTimer,
                           .defaults = panels.defaults(),
                           .runInBackground = nullptr,
                           .history = panels.history(),
                           .notificationsOn = [this] { return m_extras.notificationsEnabled(); },
                           .aired = [this](RadioStation station,
                                           const RadioReading& reading) { tell(station, reading); },
                       })
        , m_loginItem(std::make_shared<const LoginItem>(
              std::string(applicationIdentifier) + ".desktop", "pomiOnAir",
              std::string(applicationIdentifier),
              QCoreApplication::applicationFilePath().toStdString(), processEnvironment()))
        , m_tray(panels, menuParts())
    {
    }

    // What the tray menu and the main window's menu bar offer beyond the model.
    RadioMenuParts menuParts()
    {
        return {.quit = [] { QCoreApplication::quit(); },
                .extras = &m_extras,
                .favourites = &m_favourites,
                .openFavourites = [this] { openFavourites(); },
                .openLink = [this](const QUrl& url) { m_linkOpener.open(url); },
                .loginItem = m_loginItem};
    }

private:
    // A favourite's song on air: a notification that, clicked, shows its station.
    void tell(RadioStation station, const RadioReading& reading)
    {
        SongNotification notification = SongNotifier::favouriteNotificationFor(station, reading);
        notification.activated = [this, station] {
            m_panels.selectStation(station);
            m_panels.openMainWindow();
        };
        m_favouriteSender.send(notification);
    }

    void openFavourites()
    {
        if (!m_favouritesDialog) {
            m_favouritesDialog = std::make_unique<FavouriteArtistsDialog>(m_favourites);
        }
        m_favouritesDialog->reload();
        m_favouritesDialog->show();
        m_favouritesDialog->raise();
        m_favouritesDialog->activateWindow();
    }

    RadioPanels& m_panels;
    SongExtras m_extras;
    DesktopLinkOpener m_linkOpener;
    BootClockTimer m_favouriteTimer;
    // Its own sender: a favourite's notification does not replace the song-change one.
    DBusNotificationSender m_favouriteSender;
    FavouriteWatch m_favourites;
    std::unique_ptr<FavouriteArtistsDialog> m_favouritesDialog;
    std::shared_ptr<const LoginItem> m_loginItem;
    RadioTray m_tray;
};

} // namespace

int main(int argc, char** argv)
{
    // Made before the first main window, whose menu bar offers what the tray menu does.
    Companions* companions = nullptr;
    OnAirViews views;
    views.panels.makeMainWindow = [&companions](RadioPanels& panels) -> std::unique_ptr<QWidget> {
        return std::make_unique<RadioMainWindow>(
            panels, companions != nullptr ? companions->menuParts() : RadioMenuParts{});
    };
    views.panels.makeDesktopPanel = [](RadioPanels& panels) -> std::unique_ptr<QWidget> {
        return std::make_unique<DesktopCardPanel>(panels, panels.defaults(), makeDesktopSurface);
    };
    views.panels.pickImage = openCoverPicker;
    views.panels.showAlert = openAlert;
    views.panels.showNotice = openNotice;
    views.makeCompanions = [&companions](RadioPanels& panels) -> std::unique_ptr<QObject> {
        auto made = std::make_unique<Companions>(panels);
        companions = made.get();
        return made;
    };
    return runOnAir(argc, argv, processEnvironment(), views);
}
