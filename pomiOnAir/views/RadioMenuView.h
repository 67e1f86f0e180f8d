// SPDX-License-Identifier: MIT
#pragma once

#include "LoginItem.h"
#include "RadioMenuContent.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QMenu>

class FavouriteWatch;
class RadioPanels;
class SongExtras;

// What the menu offers beyond the model. Each part may be missing: without extras there is no
// history and no notification switch, without a login item no switch for it.
struct RadioMenuParts {
    // Ends the application.
    std::function<void()> quit;
    SongExtras* extras = nullptr;
    // The favourite artists, and the window that lists them.
    FavouriteWatch* favourites = nullptr;
    std::function<void()> openFavourites;
    // Opens a web page in the user's browser; without it songs offer no search.
    std::function<void(const QUrl&)> openLink;
    std::shared_ptr<const LoginItem> loginItem;
};

// Draws the menu value of RadioMenuContent and performs its actions. Each item is made once and
// then changed in place, so that a menu that is open while the model changes keeps working and
// an item taken from it before a change still does its job after it.
class RadioMenuView : public QMenu {
    Q_OBJECT

public:
    RadioMenuView(RadioPanels& panels, RadioMenuParts parts, QWidget* parent = nullptr);

    RadioMenuContent::State state() const;

    // The item of that id, as the menu shows it now, or null.
    QAction* action(std::string_view id) const;

private:
    void followLater();
    void follow();
    void showEntries(QMenu& menu, const std::vector<RadioMenuContent::Entry>& entries);
    QAction* make(QMenu& menu, const RadioMenuContent::Entry& entry);
    void perform(const std::string& id, bool checked);

    RadioPanels& m_panels;
    RadioMenuParts m_parts;
    bool m_followPending = false;
    // Every item ever shown, by id; those the value no longer holds are hidden.
    std::map<std::string, QAction*, std::less<>> m_actions;
    std::map<std::string, RadioMenuContent::Entry, std::less<>> m_entries;
};
