#pragma once

#include "LoginItem.h"
#include "WidgetDeclaration.h"

#include <memory>
#include <string>

#include <QPoint>
#include <QWidget>

class WidgetFrame;

// One placed widget on the desktop: a frameless window below ordinary windows, on every
// workspace, out of the task bar and pager, that never takes the focus. Dragging it moves it; a
// click without a drag, and the context menu's commands, are handed on as signals.
class WidgetWindow final : public QWidget {
    Q_OBJECT

public:
    WidgetWindow(const WidgetDeclaration& declaration, std::string id, WidgetFamily family,
                 bool editable);

    const std::string& id() const { return m_id; }

    // Offers the switch for starting the host at login in the context menu.
    void setLoginItem(std::shared_ptr<const LoginItem> item) { m_loginItem = std::move(item); }

    WidgetFrame& frame() { return *m_frame; }

    // The context menu's texts.
    static const QString editText;
    static const QString addText;
    static const QString removeText;

Q_SIGNALS:
    // The user let go of the window at its new place.
    void moved(QPoint position);
    void clicked();
    void editRequested();
    void addRequested();
    void removeRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::string m_id;
    bool m_editable;
    WidgetFrame* m_frame;
    std::shared_ptr<const LoginItem> m_loginItem;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_pressWindowPosition;
};
