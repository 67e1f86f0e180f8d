#pragma once

#include "DBusNotificationSender.h"
#include "DefaultsStore.h"
#include "SongHistory.h"
#include "SongNotifier.h"

#include <memory>
#include <string>
#include <vector>

#include <QObject>

class QMenu;
class RadioPanels;

// What listeners ask for beside the song on air: the station's recent plays, copying the song,
// and a notification when the song changes (off until the user turns it on). The tray menu
// shows these just below its summary.
class SongExtras : public QObject {
    Q_OBJECT

public:
    // A history line of the tray menu, and what choosing it copies.
    struct HistoryItem {
        std::string label;
        std::string copied;

        bool operator==(const HistoryItem&) const = default;
    };

    static constexpr std::size_t historyLength = 10;
    static constexpr int historyTextLimit = 40;
    // "1" while song-change notifications are on; anything else, or nothing, is off.
    static constexpr std::string_view notifyKey = "song-change-notifications";

    // "Title / Artist", as a song is copied.
    static std::string songText(const RadioTrack& track);
    // "14:38  Title / Artist" per play, newest first; the text cut to historyTextLimit characters.
    static std::vector<HistoryItem> historyItems(const std::vector<SongPlay>& plays);

    // Notifications go to sender; the application passes the session bus's.
    SongExtras(RadioPanels& panels, std::unique_ptr<NotificationSender> sender,
               QObject* parent = nullptr);

    bool notificationsEnabled() const;
    void setNotificationsEnabled(bool enabled);

    // "履歴", "曲名をコピー" and "曲が変わったら通知", as the menu shows them now.
    void addItems(QMenu& menu);

private:
    void fillHistory(QMenu& submenu);

    RadioPanels& m_panels;
    std::unique_ptr<NotificationSender> m_sender;
    SongNotifier m_notifier;
};
