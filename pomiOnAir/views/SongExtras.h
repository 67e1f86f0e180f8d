// SPDX-License-Identifier: MIT
#pragma once

#include "DBusNotificationSender.h"
#include "SongHistory.h"
#include "SongNotifier.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>

class RadioPanels;

// What listeners ask for beside the song on air: the station's recent plays and a notification
// when the song changes (off until the user turns it on). The tray menu offers both.
class SongExtras : public QObject {
    Q_OBJECT

public:
    // Notifications go to sender; the application passes the session bus's.
    SongExtras(RadioPanels& panels, std::unique_ptr<NotificationSender> sender,
               QObject* parent = nullptr);

    bool notificationsEnabled() const;
    void setNotificationsEnabled(bool enabled);

    // The current station's latest plays, newest first, read now so that they include what
    // every program has recorded; none without a history. A history that cannot be read lists
    // nothing.
    std::optional<std::vector<SongPlay>> recentPlays(std::size_t limit) const;

private:
    RadioPanels& m_panels;
    std::unique_ptr<NotificationSender> m_sender;
    SongNotifier m_notifier;
};
