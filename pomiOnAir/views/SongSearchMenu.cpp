// SPDX-License-Identifier: MIT
#include "SongSearchMenu.h"

#include "LinkOpener.h"
#include "QtText.h"
#include "SongSearch.h"

#include <QMenu>

// Adds the search submenu, building each service's address now, so that a later click needs
// neither the track nor the service.
QMenu* addSongSearchMenu(QMenu& menu, const RadioTrack& track, LinkOpener& opener)
{
    QMenu* search = menu.addMenu(QStringLiteral("曲を探す"));
    for (const SongSearchService& service : songSearchServices) {
        // The address is percent-encoded already; QUrl keeps it as it is.
        const QUrl url = QUrl::fromEncoded(
            QByteArray::fromStdString(songSearchURL(service, track.title, track.artist)),
            QUrl::StrictMode);
        // The handler keeps a reference to opener, which must outlive the submenu; destroying the
        // submenu drops the connection.
        QObject::connect(search->addAction(qText(service.name)), &QAction::triggered, search,
                         [&opener, url] { opener.open(url); });
    }
    return search;
}
