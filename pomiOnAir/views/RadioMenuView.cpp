// SPDX-License-Identifier: MIT
#include "RadioMenuView.h"

#include "AppIcon.h"
#include "FavouriteArtists.h"
#include "FavouriteWatch.h"
#include "QtText.h"
#include "RadioPanels.h"
#include "SongExtras.h"

#include <set>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

namespace {

using RadioMenuContent::Action;
using RadioMenuContent::Entry;
using Kind = Entry::Kind;

// A menu reads "&" as the mark of a shortcut letter; data is shown as it is.
QString menuText(const std::string& text)
{
    return qText(text).replace(u'&', QStringLiteral("&&"));
}

// A line of the summary: drawn as the style draws an enabled item, in the menu's text colour,
// but never highlighted and deaf to clicks. A disabled item would be greyed past reading.
class SummaryLine final : public QWidget {
public:
    SummaryLine(QWidgetAction& action, QMenu& menu)
        : QWidget(&menu)
        , m_action(action)
        , m_menu(menu)
    {
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override
    {
        const QStyleOptionMenuItem option = itemOption();
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
        return style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, &m_menu);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionMenuItem option = itemOption();
        option.rect = rect();
        QPainter painter(this);
        style()->drawControl(QStyle::CE_MenuItem, &option, &painter, &m_menu);
    }

    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    QStyleOptionMenuItem itemOption() const
    {
        QStyleOptionMenuItem option;
        option.initFrom(&m_menu);
        option.palette.setCurrentColorGroup(QPalette::Active);
        option.state = QStyle::State_Enabled;
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.checkType = QStyleOptionMenuItem::NotCheckable;
        option.text = m_action.text();
        option.font = m_menu.font();
        option.maxIconWidth = 0;
        option.reservedShortcutWidth = 0;
        return option;
    }

    QWidgetAction& m_action;
    QMenu& m_menu;
};

// Checking adds the song's artist as credited; unchecking removes every favourite that the
// credit names, so that the item then shows unchecked.
void toggleFavourite(FavouriteWatch& watch, const std::string& artist, bool checked)
{
    if (checked) {
        watch.addFavourite(artist);
        return;
    }
    while (const std::optional<std::size_t> index =
               matchingFavourite(watch.favourites().names(), artist)) {
        const std::string name = watch.favourites().names()[*index];
        watch.removeFavourite(name);
    }
}

} // namespace

RadioMenuView::RadioMenuView(RadioPanels& panels, RadioMenuParts parts, QWidget* parent)
    : QMenu(parent)
    , m_panels(panels)
    , m_parts(std::move(parts))
{
    setObjectName("pomiOnAir.trayMenu");
    connect(&m_panels, &RadioPanels::changed, this, &RadioMenuView::followLater);
    // The switches and the history may have changed elsewhere since the last look.
    connect(this, &QMenu::aboutToShow, this, &RadioMenuView::follow);
    follow();
}

RadioMenuContent::State RadioMenuView::state() const
{
    RadioMenuContent::State state{
        .reading = m_panels.reading(),
        .station = m_panels.station(),
        .shown = m_panels.shown(),
        .isLoading = m_panels.isLoading(),
        .history = std::nullopt,
        .notifications = false,
        .favouriteArtist = std::nullopt,
        .songSearch = m_parts.openLink != nullptr,
        .startsAtLogin = std::nullopt,
    };
    if (m_parts.favourites) {
        const std::optional<RadioTrack>& track = m_panels.reading().track;
        state.favouriteArtist =
            track && matchingFavourite(m_parts.favourites->favourites().names(), track->artist);
    }
    if (m_parts.extras) {
        state.history = m_parts.extras->recentPlays(RadioMenuContent::historyLength);
        state.notifications = m_parts.extras->notificationsEnabled();
    }
    if (m_parts.loginItem) {
        state.startsAtLogin = m_parts.loginItem->isEnabled();
    }
    return state;
}

QAction* RadioMenuView::action(std::string_view id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() || !found->second->isVisible() ? nullptr : found->second;
}

void RadioMenuView::followLater()
{
    if (m_followPending) {
        return;
    }
    m_followPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_followPending = false;
            follow();
        },
        Qt::QueuedConnection);
}

void RadioMenuView::follow()
{
    showEntries(*this, RadioMenuContent::entries(state()));
}

void RadioMenuView::showEntries(QMenu& menu, const std::vector<Entry>& entries)
{
    // Items keep their places: one the value drops is hidden where it stands, and only a new
    // item, or one out of order, is moved. A menu on screen then changes as little as it can.
    qsizetype placed = -1;
    std::set<QAction*> wanted;
    for (const Entry& entry : entries) {
        const auto found = m_actions.find(entry.id);
        QAction* action = found != m_actions.end() ? found->second : make(menu, entry);
        const QList<QAction*> shown = menu.actions();
        qsizetype index = shown.indexOf(action);
        if (index <= placed) {
            menu.insertAction(shown.value(placed + 1), action);
            index = menu.actions().indexOf(action);
        }
        placed = index;
        wanted.insert(action);

        m_entries[entry.id] = entry;
        action->setVisible(true);
        action->setText(menuText(entry.text));
        action->setEnabled(entry.enabled);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checkable && entry.checked);
        if (!entry.checkable) {
            action->setIcon(entry.checked ? checkmarkIcon() : QIcon());
        }
        if (entry.kind == Kind::submenu) {
            showEntries(*action->menu(), entry.items);
        }
    }
    for (QAction* action : menu.actions()) {
        if (!wanted.contains(action)) {
            action->setVisible(false);
        }
    }
}

QAction* RadioMenuView::make(QMenu& menu, const Entry& entry)
{
    QAction* action = nullptr;
    switch (entry.kind) {
    case Kind::separator:
        action = new QAction(&menu);
        action->setSeparator(true);
        break;
    case Kind::summary: {
        auto* line = new QWidgetAction(&menu);
        line->setDefaultWidget(new SummaryLine(*line, menu));
        action = line;
        break;
    }
    case Kind::command:
        action = new QAction(&menu);
        // The action is the context: a menu drops its own connections to an action it moves.
        connect(action, &QAction::triggered, action,
                [this, id = entry.id](bool checked) { perform(id, checked); });
        break;
    case Kind::submenu:
        action = (new QMenu(&menu))->menuAction();
        break;
    }
    m_actions.emplace(entry.id, action);
    return action;
}

void RadioMenuView::perform(const std::string& id, bool checked)
{
    // The item's current meaning: the value may have changed since the menu opened.
    const Entry entry = m_entries.at(id);
    if (!m_actions.at(id)->isVisible() || !entry.enabled) {
        return;
    }
    switch (entry.action) {
    case Action::none:
        break;
    case Action::openMainWindow:
        m_panels.openMainWindow();
        break;
    case Action::selectStation:
        m_panels.selectStation(*entry.station);
        break;
    case Action::toggleDesktopCard:
        m_panels.toggleDesktopCard();
        break;
    case Action::refresh:
        m_panels.refresh(true);
        break;
    case Action::openPage:
        m_panels.openStationPage();
        break;
    case Action::copy:
        QGuiApplication::clipboard()->setText(qText(entry.copied));
        break;
    case Action::toggleNotifications:
        if (m_parts.extras) {
            m_parts.extras->setNotificationsEnabled(checked);
        }
        follow();
        break;
    case Action::toggleFavouriteArtist:
        if (m_parts.favourites) {
            toggleFavourite(*m_parts.favourites, entry.artist, checked);
        }
        follow();
        break;
    case Action::openFavourites:
        if (m_parts.openFavourites) {
            m_parts.openFavourites();
        }
        break;
    case Action::openLink:
        if (m_parts.openLink) {
            m_parts.openLink(QUrl::fromEncoded(QByteArray::fromStdString(entry.url)));
        }
        break;
    case Action::toggleLoginItem:
        if (m_parts.loginItem) {
            m_parts.loginItem->setEnabled(checked);
        }
        // A change that cannot be written leaves the check as the item is.
        follow();
        break;
    case Action::quit:
        if (m_parts.quit) {
            m_parts.quit();
        }
        break;
    }
}
