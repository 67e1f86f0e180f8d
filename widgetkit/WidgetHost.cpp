// SPDX-License-Identifier: MIT
#include "WidgetHost.h"

#include "DesktopApplication.h"
#include "DesktopLinkOpener.h"
#include "DesktopPoints.h"
#include "DesktopSession.h"
#include "DesktopSurfacePath.h"
#include "DesktopSurfaces.h"
#include "SqliteWidgetStore.h"
#include "WidgetEditDialog.h"
#include "WidgetFrame.h"
#include "WidgetGallery.h"
#include "WidgetHostProtocol.h"
#include "WidgetHostServer.h"
#include "WidgetWindow.h"

#include <algorithm>
#include <iostream>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QUuid>

namespace {

// Between placed widgets and from the screen's edges, in points.
constexpr int placementGap = 16;

// A notice that waits for nobody: the widgets go on behind it.
void showNotice(const QString& text, const QString& detail)
{
    // Has no parent, so deletion on close is what frees it. show() returns at once, where exec()
    // would hold the caller in a nested event loop.
    auto* notice = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                   QMessageBox::Ok);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setInformativeText(detail);
    notice->show();
}

} // namespace

// The scheduler is built from the members, because the parameters have been moved from by then;
// both members must therefore be initialized before it.
WidgetHost::WidgetHost(WidgetDeclaration declaration, WidgetHostServices services, QObject* parent)
    : QObject(parent)
    , m_declaration(std::move(declaration))
    , m_services(std::move(services))
    , m_scheduler(std::make_unique<TimelineScheduler>(m_declaration.provider, *m_services.clock))
{
    // The signal carries only the id; show fetches the entry itself from the scheduler.
    connect(m_scheduler.get(), &TimelineScheduler::entryChanged, this, &WidgetHost::show);
}

WidgetHost::~WidgetHost()
{
    // Windows and dialogs draw through the declaration: they go before it.
    delete m_editDialog;
    delete m_gallery;
    for (auto& [id, window] : m_windows) {
        delete window;
    }
    // The scheduler keeps a reference to the clock in m_services, so it has to go while that
    // member is still alive.
    m_scheduler.reset();
}

// Restores the stored widgets that pass the checks on kind and family, moving those that are out
// of reach. Meant for a single call: a second one would open the stored widgets again.
void WidgetHost::start()
{
    for (PlacedWidget& widget : m_services.store->load()) {
        if (widget.kind != m_declaration.kind) {
            continue;
        }
        if (std::find(m_declaration.supportedFamilies.begin(),
                      m_declaration.supportedFamilies.end(),
                      widget.family) == m_declaration.supportedFamilies.end()) {
            // Left in the store for a build that offers the family again.
            m_services.logger.log("Skipped widget " + widget.id + ": its family " +
                                  std::string(familyName(widget.family)) + " is not offered");
            continue;
        }
        if (!onScreen(widget)) {
            // The screen it sat on is gone: bring it back where the user can reach it.
            widget.position = freePosition(widget.family);
            save(widget);
        }
        m_placed.push_back(widget);
        open(widget);
    }
    // Also reached when the store held only widgets that were skipped, since these never join
    // m_placed.
    if (m_placed.empty()) {
        showGallery();
    }
}

void WidgetHost::reloadTimelines(const std::string& kind)
{
    if (kind != m_declaration.kind) {
        return;
    }
    // Requests inside the spacing are merged into one reload at its end. If the spacing were 10
    // seconds, requests at 0, 3 and 7 would reload at 0 and 10: the first runs at once, the second
    // sets the timer, the third finds it set.
    if (m_reloadSpacingEnd && m_services.clock->now() < *m_reloadSpacingEnd) {
        if (!m_mergedReload) {
            m_mergedReload = m_services.clock->schedule(*m_reloadSpacingEnd, [this] {
                // Dropped from inside its own call, which its clock allows.
                m_mergedReload.reset();
                reloadAll();
            });
        }
        return;
    }
    reloadAll();
}

void WidgetHost::reloadAll()
{
    // Counted from the reload itself, so a merged reload opens a new spacing just as a direct one
    // does.
    m_reloadSpacingEnd = m_services.clock->now() + reloadSpacing;
    m_scheduler->reloadAll();
}

// Returns the new widget's id, a random UUID that serves as its key in the store, the scheduler
// and the window map.
std::string WidgetHost::place(WidgetFamily family)
{
    PlacedWidget widget;
    widget.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    widget.kind = m_declaration.kind;
    widget.family = family;
    // Chosen before the widget joins m_placed, or it would count as an obstacle to itself.
    widget.position = freePosition(family);
    save(widget);
    m_placed.push_back(widget);
    open(widget);
    return widget.id;
}

// The id must not refer to the string inside the m_placed element, because it is read again after
// the erase. The window's handler passes its own copy.
void WidgetHost::remove(const std::string& id)
{
    auto found = std::find_if(m_placed.begin(), m_placed.end(),
                              [&id](const PlacedWidget& widget) { return widget.id == id; });
    if (found == m_placed.end()) {
        return;
    }
    m_placed.erase(found);
    m_scheduler->remove(id);
    if (!m_services.store->remove(id)) {
        m_services.logger.log("Could not remove widget " + id + " from the store");
        tellNotSaved();
    }
    if (auto window = m_windows.find(id); window != m_windows.end()) {
        // Often called from the window's own menu.
        if (window->second) {
            // Hidden now but deleted from the event loop, since the window's signal handler may
            // still be on the stack.
            window->second->hide();
            window->second->deleteLater();
        }
        m_windows.erase(window);
    }
    // With the last window its menu is gone too, so the gallery is brought up as the way to add a
    // widget again.
    if (m_placed.empty()) {
        showGallery();
    }
}

void WidgetHost::configure(const std::string& id, WidgetConfiguration configuration)
{
    PlacedWidget* widget = find(id);
    if (widget == nullptr) {
        return;
    }
    // Copied, because the same value is moved into the scheduler below.
    widget->configuration = configuration;
    save(*widget);
    m_scheduler->reconfigure(id, std::move(configuration));
}

void WidgetHost::moveWidget(const std::string& id, QPoint position)
{
    PlacedWidget* widget = find(id);
    if (widget == nullptr) {
        return;
    }
    widget->position = position;
    save(*widget);
    // The window's own moved signal arrives here as well; a window already at the position is left
    // alone.
    if (WidgetWindow* shown = window(id); shown != nullptr && shown->place() != position) {
        shown->setPlace(position);
    }
}

void WidgetHost::openLink(const std::string& id)
{
    WidgetWindow* shown = window(id);
    if (shown != nullptr && !shown->frame().url().isEmpty()) {
        m_services.linkOpener.open(shown->frame().url());
    }
}

void WidgetHost::showGallery()
{
    // An open gallery is reused and brought forward, so its signals are connected once per window.
    if (!m_gallery) {
        m_gallery = new WidgetGallery(m_declaration);
        m_gallery->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_gallery, &WidgetGallery::addRequested, this, [this](WidgetFamily family) {
            // Placing comes before closing: the closed handler emits finished while m_placed is
            // empty, so the other order would end the program just as the first widget is added.
            place(family);
            m_gallery->close();
        });
        connect(m_gallery, &WidgetGallery::closed, this, [this] {
            if (m_placed.empty()) {
                Q_EMIT finished();
            }
        });
    }
    m_gallery->setLoginItem(m_loginItem);
    m_gallery->show();
    m_gallery->raise();
    m_gallery->activateWindow();
}

void WidgetHost::setLoginItem(std::shared_ptr<const LoginItem> item)
{
    // Kept as well as passed on, because windows and galleries created later take the item from
    // here.
    m_loginItem = std::move(item);
    for (const auto& [id, shown] : m_windows) {
        if (shown) {
            shown->setLoginItem(m_loginItem);
        }
    }
    if (m_gallery) {
        m_gallery->setLoginItem(m_loginItem);
    }
}

void WidgetHost::edit(const std::string& id)
{
    const PlacedWidget* widget = find(id);
    if (widget == nullptr || !m_declaration.intent.parameter) {
        return;
    }
    // One editor at a time: an open one, perhaps for another widget, is replaced.
    delete m_editDialog;
    m_editDialog = new WidgetEditDialog(m_declaration.intent, widget->configuration);
    // Covers both ways out, a choice and the close button, as accept and reject both emit
    // finished.
    connect(m_editDialog, &QDialog::finished, m_editDialog, &QObject::deleteLater);
    // Captures the id and not the widget pointer, which may dangle if widgets are added or removed
    // while the dialog is open. For an id removed meanwhile, configure finds nothing and returns.
    connect(m_editDialog, &WidgetEditDialog::chosen, this, [this, id](const QString& entityId) {
        configure(id, WidgetConfiguration{entityId.toStdString()});
    });
    m_editDialog->show();
    m_editDialog->raise();
    m_editDialog->activateWindow();
}

// Null for an unknown id, and callers check for it.
WidgetWindow* WidgetHost::window(const std::string& id) const
{
    auto found = m_windows.find(id);
    return found == m_windows.end() ? nullptr : found->second.data();
}

WidgetGallery* WidgetHost::gallery() const
{
    return m_gallery;
}

WidgetEditDialog* WidgetHost::editDialog() const
{
    return m_editDialog;
}

void WidgetHost::open(const PlacedWidget& widget)
{
    auto* window = new WidgetWindow(m_declaration, widget.id, widget.family,
                                    m_declaration.intent.parameter.has_value(), makeDesktopSurface);
    m_windows[widget.id] = window;
    // The handlers need a copy of their own: the reference passed in may end long before a signal
    // comes, as with the loop variable in start.
    const std::string id = widget.id;
    connect(window, &WidgetWindow::moved, this,
            [this, id](QPoint position) { moveWidget(id, position); });
    connect(window, &WidgetWindow::clicked, this, [this, id] { openLink(id); });
    connect(window, &WidgetWindow::editRequested, this, [this, id] { edit(id); });
    connect(window, &WidgetWindow::addRequested, this, &WidgetHost::showGallery);
    connect(window, &WidgetWindow::removeRequested, this, [this, id] { remove(id); });
    window->setLoginItem(m_loginItem);
    window->setPlace(widget.position);
    // Shows the placeholder at once, which leads through entryChanged to show. That looks the
    // window up in m_windows, so the window has to be registered by now, and it has content before
    // it appears.
    m_scheduler->add(widget.id, widget.family, widget.configuration);
    window->show();
}

void WidgetHost::show(const QString& id)
{
    const std::string key = id.toStdString();
    WidgetWindow* shown = window(key);
    const WidgetEntry* entry = m_scheduler->currentEntry(key);
    if (shown != nullptr && entry != nullptr) {
        shown->frame().showEntry(*entry);
    }
}

// A failure does not stop the caller: the widget goes on as held in m_placed for this run, and
// only the stored layout lags behind.
void WidgetHost::save(const PlacedWidget& widget)
{
    if (!m_services.store->save(widget)) {
        m_services.logger.log("Could not store widget " + widget.id);
        tellNotSaved();
    }
}

void WidgetHost::tellNotSaved()
{
    // One notice per run, as a failing store could otherwise raise one at every move. The log
    // still gets a line for each failure.
    if (m_toldNotSaved || !m_services.notify) {
        return;
    }
    m_toldNotSaved = true;
    m_services.notify(QStringLiteral("ウィジェットの配置を保存できませんでした"),
                      QStringLiteral("次に起動したときは、前に保存した配置に戻ります。"));
}

// The pointer leads into m_placed and is good only until a widget is added or removed.
PlacedWidget* WidgetHost::find(const std::string& id)
{
    auto found = std::find_if(m_placed.begin(), m_placed.end(),
                              [&id](const PlacedWidget& widget) { return widget.id == id; });
    return found == m_placed.end() ? nullptr : &*found;
}

namespace {

// Converts from Qt's units, so that the size can be set against stored positions, which are in the
// desktop's points.
QSize sizeInPoints(WidgetFamily family)
{
    return DesktopPoints::fromQt(QRect(QPoint(), widgetSize(family))).size();
}

} // namespace

// Tries corners on a grid and takes the first that is free. In the 1280 x 800 fallback area a
// widget 170 points wide and high starts with right edge 1279 - 16 = 1263, so its corner is at x
// 1094, y 16.
QPoint WidgetHost::freePosition(WidgetFamily family) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Widgets are placed in the desktop's points, as stored.
    const QRect area = screen != nullptr ? DesktopPoints::fromQt(screen->availableGeometry())
                                         : QRect(0, 0, 1280, 800);
    const QSize size = sizeInPoints(family);
    auto taken = [this, size](QPoint corner) {
        const QRect candidate(corner, size);
        // Each placed widget is grown by 8 on every side before the test. One at top 16 and 170
        // high covers rows 16 to 185, grown to 8 to 193; tops go in steps of 16, so below it 192
        // still clashes and 208 is free.
        return std::any_of(m_placed.begin(), m_placed.end(), [&](const PlacedWidget& other) {
            return QRect(other.position, sizeInPoints(other.family))
                .adjusted(-placementGap / 2, -placementGap / 2, placementGap / 2, placementGap / 2)
                .intersects(candidate);
        });
    };
    // Down the right edge first, then column by column to the left, as desktop widgets sit.
    const int step = placementGap;
    // Columns are tried 64 points apart rather than a widget's width. Beside a full column at x
    // 1094, grown to 1086, right edges 1263, 1199 and 1135 clash and 1071 is the first that fits.
    for (int right = area.right() - placementGap; right - size.width() >= area.left();
         right -= step * 4) {
        for (int top = area.top() + placementGap; top + size.height() <= area.bottom();
             top += step) {
            const QPoint corner(right - size.width() + 1, top);
            if (!taken(corner)) {
                return corner;
            }
        }
    }
    // With no free corner the first one tried is used again, overlapping what is there, so the
    // caller still gets a position.
    return {area.right() - size.width() - placementGap + 1, area.top() + placementGap};
}

bool WidgetHost::onScreen(const PlacedWidget& widget) const
{
    const QRect frame(widget.position, sizeInPoints(widget.family));
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        // At least 40 x 40 points must show on a single screen. On one spanning x 0 to 1279, a
        // widget at x 1240 shows 40 columns and stays, while one at x 1250 shows 30 and counts as
        // gone.
        const QRect common = DesktopPoints::fromQt(screen->geometry()).intersected(frame);
        return common.width() >= 40 && common.height() >= 40;
    });
}

// Runs the host until it quits and returns the exit code: 0 when another host is already running,
// 1 when a precondition fails, otherwise the event loop's result. The checks that need no Qt
// application come first.
int runWidgetHost(int argc, char** argv, const std::function<WidgetDeclaration()>& declaration,
                  const WidgetHostProgram& program, const Environment& environment)
{
    const std::expected<SessionChannel, std::string> channel =
        sessionChannel(environment, WidgetHostProtocol::channelName);
    if (!channel) {
        std::cerr << program.name << ": " << channel.error() << '\n';
        return 1;
    }
    // An early answer that spares starting Qt. Another host may still start after it, so the
    // result of WidgetHostServer::open below is what decides.
    if (SessionLock::isHeld(*channel)) {
        std::cout << program.name << ": the widget host is already running\n";
        return 0;
    }
    if (!hasDesktopSession(environment)) {
        std::cerr << program.name
                  << ": no display to show widgets on; start it in a desktop "
                     "session\n";
        return 1;
    }
    // Before the application: the choice sets Qt's platform.
    settleDesktopSurfaces(
        environment, Logger(program.logSubsystem, "DesktopSession", systemLogSink(environment)));
    QApplication application(argc, argv);
    // Windows and dialogs come and go while widgets are placed; the program ends through the
    // host's finished signal instead.
    QApplication::setQuitOnLastWindowClosed(false);
    setUpDesktopApplication(application);

    Logger logger(program.logSubsystem, "WidgetHost", systemLogSink(environment));
    // Opened before the store, so that a second host ends here without touching the stored layout.
    auto server = WidgetHostServer::open(*channel, logger);
    if (!server) {
        if (server.error().error == WidgetHostServer::OpenError::alreadyRunning) {
            std::cout << program.name << ": the widget host is already running\n";
            return 0;
        }
        std::cerr << program.name << ": " << server.error().message << '\n';
        return 1;
    }
    SqliteWidgetStore::Opened opened =
        SqliteWidgetStore::openForHost(SqliteWidgetStore::pathForProgram(program.name, environment),
                                       logger, std::chrono::system_clock::now());
    // A problem may also come with a usable store. Only a missing store ends the program;
    // otherwise the problem is shown below and the host runs on.
    if (!opened.store) {
        std::cerr << program.name << ": " << opened.problem.value_or("no widget store") << '\n';
        return 1;
    }
    DesktopLinkOpener linkOpener;
    // The declaration is made only now, with the application in place for whatever Qt objects it
    // needs. As a later local than the application, the host is destroyed first, while its windows
    // still have a live QApplication.
    WidgetHost host(declaration(), WidgetHostServices{std::move(opened.store), systemWidgetClock(),
                                                      linkOpener, logger, showNotice});
    if (opened.setAside) {
        showNotice(QStringLiteral(
                       "ウィジェットの配置を読み込めなかったため、ウィジェットなしで始めます。"),
                   QStringLiteral("元のファイルは次の場所に移しました: ") +
                       QString::fromStdString(opened.setAside->string()));
    }
    if (opened.problem) {
        showNotice(QStringLiteral("ウィジェットの配置を保存できません。終了すると元に戻ります。"),
                   QString::fromStdString(*opened.problem));
    }
    // The kind is passed on as received; the host ignores kinds other than its own.
    QObject::connect(server->get(), &WidgetHostServer::reloadRequested, &host,
                     [&host](const QString& kind) { host.reloadTimelines(kind.toStdString()); });
    QObject::connect(&host, &WidgetHost::finished, &application, &QApplication::quit);
    // Without a file no item is set, and the gallery then shows no login checkbox.
    if (!program.loginItemFile.empty()) {
        host.setLoginItem(std::make_shared<const LoginItem>(
            program.loginItemFile, program.name, program.loginItemIcon,
            QCoreApplication::applicationFilePath().toStdString(), environment));
    }
    // Comes after the connections and the login item, so the windows it opens get the item from
    // the start.
    host.start();
    return application.exec();
}
