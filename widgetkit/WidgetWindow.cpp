#include "WidgetWindow.h"

#include "DesktopWindowHints.h"
#include "LoginItemAction.h"
#include "QtText.h"
#include "WidgetFrame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

const QString WidgetWindow::editText = QStringLiteral("ウィジェットを編集…");
const QString WidgetWindow::addText = QStringLiteral("ウィジェットを追加…");
const QString WidgetWindow::removeText = QStringLiteral("ウィジェットを削除");

WidgetWindow::WidgetWindow(const WidgetDeclaration& declaration, std::string id,
                           WidgetFamily family, bool editable)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowStaysOnBottomHint)
    , m_id(std::move(id))
    , m_editable(editable)
    , m_frame(new WidgetFrame(declaration, family, this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(qText(declaration.displayName));
    setFixedSize(widgetSize(family));
    setMask(WidgetFrame::shape(family));
    winId();
    applyDesktopWindowHints(*this);
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressWindowPosition = pos();
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        return;
    }
    const QPoint offset = event->globalPosition().toPoint() - m_pressGlobal;
    if (!m_dragging && offset.manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
    }
    if (m_dragging) {
        move(m_pressWindowPosition + offset);
    }
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        Q_EMIT moved(pos());
        return;
    }
    Q_EMIT clicked();
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* edit = m_editable ? menu.addAction(editText) : nullptr;
    QAction* add = menu.addAction(addText);
    menu.addSeparator();
    QAction* remove = menu.addAction(removeText);
    if (m_loginItem) {
        menu.addSeparator();
        menu.addAction(makeLoginItemAction(m_loginItem, &menu));
    }
    // Handed on once the menu has closed; the receiver must not delete this window at once.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == nullptr) {
        return;
    }
    if (chosen == edit) {
        Q_EMIT editRequested();
    } else if (chosen == add) {
        Q_EMIT addRequested();
    } else if (chosen == remove) {
        Q_EMIT removeRequested();
    }
}
