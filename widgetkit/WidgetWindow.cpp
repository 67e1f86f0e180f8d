// SPDX-License-Identifier: MIT
#include "WidgetWindow.h"

#include "DesktopPoints.h"
#include "LoginItemAction.h"
#include "QtText.h"
#include "WidgetFrame.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

// Joins a widget's frame to a desktop surface and passes the user's actions on as signals, without
// acting on them itself. Positions cross between the surface's Qt coordinates and the desktop's
// points in place() and setPlace(), so callers see only the latter. The context menu is built anew
// for each request, from the editable flag and the login item held at that moment.
const QString WidgetWindow::editText = QStringLiteral("ウィジェットを編集…");
const QString WidgetWindow::addText = QStringLiteral("ウィジェットを追加…");
const QString WidgetWindow::removeText = QStringLiteral("ウィジェットを削除");

namespace {

DesktopSurface::Options widgetOptions(const WidgetDeclaration& declaration, WidgetFamily family)
{
    return {
        .role = qText(declaration.kind),
        .title = qText(declaration.displayName),
        .size = widgetSize(family),
        .outline = WidgetFrame::outline(family),
        .inputArea = std::nullopt,
        // A press that wanders a little is still a click.
        .dragThreshold = QApplication::startDragDistance(),
        .cursor = Qt::ArrowCursor,
        .dragCursor = Qt::ClosedHandCursor,
        .toolTip = {},
        .accessibleName = qText(declaration.displayName),
    };
}

} // namespace

WidgetWindow::WidgetWindow(const WidgetDeclaration& declaration, std::string id,
                           WidgetFamily family, bool editable, const SurfaceFactory& makeSurface)
    : m_id(std::move(id))
    , m_editable(editable)
    , m_frame(new WidgetFrame(declaration, family))
{
    // The surface cuts the outline, smoothly where it can; the frame's own one-bit shape would
    // leave steps.
    m_frame->clearMask();
    m_surface = makeSurface(widgetOptions(declaration, family), m_frame);
    connect(m_frame, &WidgetFrame::entryShown, m_surface.get(), &DesktopSurface::contentChanged);
    // Read through place() when the drag ends, so the signal carries desktop points rather than
    // the surface's own coordinates.
    connect(m_surface.get(), &DesktopSurface::dragFinished, this,
            [this] { Q_EMIT moved(place()); });
    connect(m_surface.get(), &DesktopSurface::clicked, this, &WidgetWindow::clicked);
    connect(m_surface.get(), &DesktopSurface::contextMenuRequested, this, &WidgetWindow::openMenu);
}

WidgetWindow::~WidgetWindow() = default;

QPoint WidgetWindow::place() const
{
    return DesktopPoints::fromQt(m_surface->place());
}

void WidgetWindow::setPlace(QPoint place)
{
    m_surface->setPlace(DesktopPoints::toQt(place));
}

void WidgetWindow::openMenu(QPoint global)
{
    // On the stack and without a parent, so deleting the window while the menu is open does not
    // delete the menu too.
    QMenu menu;
    // Stays null for a widget that is not editable; the null check on the choice below keeps that
    // from matching a dismissed menu.
    QAction* edit = m_editable ? menu.addAction(editText) : nullptr;
    QAction* add = menu.addAction(addText);
    menu.addSeparator();
    QAction* remove = menu.addAction(removeText);
    if (m_loginItem) {
        menu.addSeparator();
        menu.addAction(makeLoginItemAction(m_loginItem, &menu));
    }
    // Handed on once the menu has closed; the receiver must not delete this window at once.
    const QPointer<WidgetWindow> alive(this);
    // Runs a nested event loop, during which this window may be deleted; hence the guard is tested
    // before any member is used or signal emitted.
    QAction* chosen = menu.exec(global);
    if (chosen == nullptr || !alive) {
        return;
    }
    // The login item's action matches none of these branches, so choosing it emits no signal here.
    if (chosen == edit) {
        Q_EMIT editRequested();
    } else if (chosen == add) {
        Q_EMIT addRequested();
    } else if (chosen == remove) {
        Q_EMIT removeRequested();
    }
}
