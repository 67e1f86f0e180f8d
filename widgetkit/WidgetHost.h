// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "LinkOpener.h"
#include "Logger.h"
#include "LoginItem.h"
#include "TimelineScheduler.h"
#include "WidgetClock.h"
#include "WidgetDeclaration.h"
#include "WidgetEditDialog.h"
#include "WidgetGallery.h"
#include "WidgetStore.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class WidgetWindow;

// What the host works with, passed in. The link opener must outlive the host.
struct WidgetHostServices {
    std::unique_ptr<WidgetStore> store;
    std::unique_ptr<WidgetClock> clock;
    // Opens a widget's link when it is clicked.
    LinkOpener& linkOpener;
    Logger logger;
    // Tells the user what the host could not do for them (the widgets' places not saved), with
    // the reason; it does not wait for an answer. None: the log alone.
    std::function<void(const QString& text, const QString& detail)> notify = nullptr;
};

// The desktop widget host for one widget declaration: it shows each placed widget in its own
// desktop window, keeps them in its store, refreshes them through the scheduler, and offers the
// gallery, the editor and removal. Lives on the GUI thread.
class WidgetHost final : public QObject {
    Q_OBJECT

public:
    WidgetHost(WidgetDeclaration declaration, WidgetHostServices services,
               QObject* parent = nullptr);
    ~WidgetHost() override;

    // Shows the stored widgets of the declaration's kind, or the gallery when there is none.
    void start();

    // Requests to reload a kind are answered at most once every this long.
    static constexpr std::chrono::seconds reloadSpacing{5};

    // A reload request: every placed widget of the kind asks for a new timeline. The first
    // request acts at once; the later ones within the spacing merge into one at its end, so a
    // flood of requests costs one round of timelines per spacing.
    void reloadTimelines(const std::string& kind);

    // Places a new widget at a free place on the primary screen; its id.
    std::string place(WidgetFamily family);
    void remove(const std::string& id);
    // Stores the configuration and asks for a timeline under it.
    void configure(const std::string& id, WidgetConfiguration configuration);
    void moveWidget(const std::string& id, QPoint position);
    void openLink(const std::string& id);
    void showGallery();
    // Opens the widget's editor (nothing when its intent has no parameter).
    void edit(const std::string& id);

    // The host's start at login, offered by every widget's context menu and by the gallery.
    void setLoginItem(std::shared_ptr<const LoginItem> item);

    const std::vector<PlacedWidget>& placedWidgets() const { return m_placed; }

    // Null for an id not placed, or while there is no gallery or editor.
    WidgetWindow* window(const std::string& id) const;

    WidgetGallery* gallery() const;

    WidgetEditDialog* editDialog() const;

    TimelineScheduler& scheduler() { return *m_scheduler; }

Q_SIGNALS:
    // Nothing is left to show: no widget is placed and the gallery was closed.
    void finished();

private:
    void open(const PlacedWidget& widget);
    void show(const QString& id);
    void save(const PlacedWidget& widget);
    void tellNotSaved();
    PlacedWidget* find(const std::string& id);
    QPoint freePosition(WidgetFamily family) const;
    bool onScreen(const PlacedWidget& widget) const;
    void reloadAll();

    WidgetDeclaration m_declaration;
    WidgetHostServices m_services;
    // The user has been told that the store refuses writes; once a run is enough.
    bool m_toldNotSaved = false;
    std::unique_ptr<TimelineScheduler> m_scheduler;
    std::vector<PlacedWidget> m_placed;
    std::map<std::string, QPointer<WidgetWindow>> m_windows;
    QPointer<WidgetGallery> m_gallery;
    QPointer<WidgetEditDialog> m_editDialog;
    std::shared_ptr<const LoginItem> m_loginItem;
    // Until when a reload request merges into the next round, and that round.
    std::optional<WidgetTime> m_reloadSpacingEnd;
    std::unique_ptr<WidgetTimer> m_mergedReload;
};

// How a widget program names itself to its host.
struct WidgetHostProgram {
    // Prefixes its messages and names its store's folder under $XDG_CONFIG_HOME.
    std::string name;
    // The subsystem of the host's log lines (category "WidgetHost").
    std::string logSubsystem;
    // The file name of its entry in $XDG_CONFIG_HOME/autostart, and the entry's icon; none:
    // the host offers no start at login.
    std::string loginItemFile;
    std::string loginItemIcon;
};

// The whole host process: the session's single host (a second start says so and returns 0),
// on X11 where the desktop allows (XWayland under Wayland), with the system clock, its SQLite
// store, the desktop's URL opener and the system log; returns the exit code. A damaged store is
// set aside and one that cannot be opened kept in memory, and the user is told either way.
int runWidgetHost(int argc, char** argv, const std::function<WidgetDeclaration()>& declaration,
                  const WidgetHostProgram& program,
                  const Environment& environment = processEnvironment());
