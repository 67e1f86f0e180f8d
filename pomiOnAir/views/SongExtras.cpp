// SPDX-License-Identifier: MIT
#include "SongExtras.h"

#include "OnAirSettings.h"
#include "RadioPanels.h"

// Joins the song history and the change notifier to the station the panels show. Each
// readingChanged hands the notifier the station, the displayed reading and the stored switch, so a
// switch turned on takes effect at the next reading. The notifier is built from m_sender, not from
// the emptied parameter, so m_sender must be initialised first.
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
    return OnAirSettings::songChangeNotifications.read(m_panels.defaults());
}

void SongExtras::setNotificationsEnabled(bool enabled)
{
    OnAirSettings::songChangeNotifications.write(m_panels.defaults(), enabled);
}

std::optional<std::vector<SongPlay>> SongExtras::recentPlays(std::size_t limit) const
{
    if (!m_panels.history()) {
        return std::nullopt;
    }
    auto plays = m_panels.history()->plays({.station = m_panels.station(), .limit = limit});
    // Only a missing history gives nullopt; a failed read gives an empty list, so callers can tell
    // the two apart.
    if (!plays) {
        return std::vector<SongPlay>{};
    }
    return std::move(*plays);
}
