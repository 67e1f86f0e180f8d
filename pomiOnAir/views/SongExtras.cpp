#include "SongExtras.h"

#include "QtText.h"
#include "RadioPanels.h"
#include "TextLimits.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {

void copy(const std::string& text)
{
    QGuiApplication::clipboard()->setText(qText(text));
}

} // namespace

std::string SongExtras::songText(const RadioTrack& track)
{
    return track.title + " / " + track.artist;
}

std::vector<SongExtras::HistoryItem> SongExtras::historyItems(const std::vector<SongPlay>& plays)
{
    std::vector<HistoryItem> items;
    for (const SongPlay& play : plays) {
        const std::string song = play.title + " / " + play.artist;
        items.push_back({play.airedAt + "  " + truncatedText(song, historyTextLimit), song});
    }
    return items;
}

SongExtras::SongExtras(RadioPanels& panels, std::unique_ptr<NotificationSender> sender,
                       QObject* parent)
    : QObject(parent)
    , m_panels(panels)
    , m_sender(std::move(sender))
    , m_notifier(*m_sender)
{
    connect(&m_panels, &RadioPanels::readingChanged, this, [this] {
        m_notifier.observe(m_panels.station(), m_panels.displayedReading(), notificationsEnabled());
    });
}

bool SongExtras::notificationsEnabled() const
{
    return m_panels.defaults().text(notifyKey) == "1";
}

void SongExtras::setNotificationsEnabled(bool enabled)
{
    m_panels.defaults().setText(notifyKey, enabled ? "1" : "0");
}

void SongExtras::addItems(QMenu& menu)
{
    QMenu* history = menu.addMenu(QStringLiteral("履歴"));
    // Read when opened, so it lists what every program has recorded up to now.
    connect(history, &QMenu::aboutToShow, history, [this, history] { fillHistory(*history); });
    history->setEnabled(m_panels.history() != nullptr);
    fillHistory(*history);

    QAction* copySong = menu.addAction(QStringLiteral("曲名をコピー"));
    const std::optional<RadioTrack>& track = m_panels.reading().track;
    copySong->setEnabled(track.has_value());
    if (track) {
        connect(copySong, &QAction::triggered, this, [song = songText(*track)] { copy(song); });
    }

    QAction* notify = menu.addAction(QStringLiteral("曲が変わったら通知"));
    notify->setCheckable(true);
    notify->setChecked(notificationsEnabled());
    connect(notify, &QAction::toggled, this, &SongExtras::setNotificationsEnabled);
}

void SongExtras::fillHistory(QMenu& submenu)
{
    submenu.clear();
    if (!m_panels.history()) {
        return;
    }
    const auto plays =
        m_panels.history()->plays({.station = m_panels.station(), .limit = historyLength});
    if (!plays || plays->empty()) {
        submenu.addAction(QStringLiteral("まだありません"))->setEnabled(false);
        return;
    }
    for (const HistoryItem& item : historyItems(*plays)) {
        connect(submenu.addAction(qText(item.label)), &QAction::triggered, this,
                [copied = item.copied] { copy(copied); });
    }
}
