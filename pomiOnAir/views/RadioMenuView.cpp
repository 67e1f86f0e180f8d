#include "RadioMenuView.h"

#include "AppIcon.h"
#include "LoginItemAction.h"
#include "QtText.h"
#include "RadioMenuContent.h"
#include "RadioPanels.h"
#include "SongExtras.h"

RadioMenuView::RadioMenuView(RadioPanels& panels, std::function<void()> quit, SongExtras* extras,
                             QWidget* parent)
    : QMenu(parent)
    , m_panels(panels)
    , m_quit(std::move(quit))
    , m_extras(extras)
{
    setObjectName("pomiOnAir.trayMenu");
    connect(&m_panels, &RadioPanels::changed, this, &RadioMenuView::followLater);
    follow();
}

void RadioMenuView::setLoginItem(std::shared_ptr<const LoginItem> item)
{
    m_loginItem = std::move(item);
    follow();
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
    using RadioMenuContent::Action;
    using Kind = RadioMenuContent::Entry::Kind;

    const auto connectAction = [this](QAction* action, const RadioMenuContent::Entry& entry) {
        action->setEnabled(entry.enabled);
        switch (entry.action) {
        case Action::none:
            break;
        case Action::openMainWindow:
            connect(action, &QAction::triggered, &m_panels, &RadioPanels::openMainWindow);
            break;
        case Action::selectStation:
            connect(action, &QAction::triggered, &m_panels,
                    [this, station = *entry.station] { m_panels.selectStation(station); });
            break;
        case Action::toggleDesktopCard:
            connect(action, &QAction::triggered, &m_panels, &RadioPanels::toggleDesktopCard);
            break;
        case Action::refresh:
            connect(action, &QAction::triggered, &m_panels, [this] { m_panels.refresh(true); });
            break;
        case Action::openPage:
            connect(action, &QAction::triggered, &m_panels, &RadioPanels::openStationPage);
            break;
        case Action::quit:
            connect(action, &QAction::triggered, this, [this] { m_quit(); });
            break;
        }
    };

    // clear() deletes only the actions the menu owns; each submenu is a child widget of its own.
    for (QMenu* submenu : findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        submenu->deleteLater();
    }
    clear();
    bool extrasAdded = m_extras == nullptr;
    for (const RadioMenuContent::Entry& entry : RadioMenuContent::entries(
             m_panels.reading(), m_panels.station(), m_panels.shown(), m_panels.isLoading())) {
        switch (entry.kind) {
        case Kind::separator:
            // The first separator ends the summary.
            if (!extrasAdded) {
                m_extras->addItems(*this);
                extrasAdded = true;
            }
            addSeparator();
            break;
        case Kind::summary:
        case Kind::command:
            if (entry.action == Action::quit && m_loginItem) {
                addAction(makeLoginItemAction(m_loginItem, this));
            }
            connectAction(addAction(qText(entry.text)), entry);
            break;
        case Kind::submenu: {
            QMenu* submenu = addMenu(qText(entry.text));
            for (const RadioMenuContent::Entry& item : entry.items) {
                QAction* action = submenu->addAction(qText(item.text));
                if (item.checked) {
                    action->setIcon(checkmarkIcon());
                }
                connectAction(action, item);
            }
            break;
        }
        }
    }
}
