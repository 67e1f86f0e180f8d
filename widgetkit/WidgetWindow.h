// SPDX-License-Identifier: MIT
#pragma once

#include "DesktopSurface.h"
#include "LoginItem.h"
#include "WidgetDeclaration.h"

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPoint>

class WidgetFrame;

// One placed widget on the desktop: a desktop surface (below ordinary windows, on every
// workspace, out of the task bar and pager, never focused) showing the widget's frame. Dragging
// it moves it; a click without a drag, and the context menu's commands, are handed on as signals.
class WidgetWindow final : public QObject {
    Q_OBJECT

public:
    using SurfaceFactory =
        std::function<std::unique_ptr<DesktopSurface>(DesktopSurface::Options, QWidget* content)>;

    WidgetWindow(const WidgetDeclaration& declaration, std::string id, WidgetFamily family,
                 bool editable, const SurfaceFactory& makeSurface);
    ~WidgetWindow() override;

    const std::string& id() const { return m_id; }

    // Offers the switch for starting the host at login in the context menu.
    void setLoginItem(std::shared_ptr<const LoginItem> item) { m_loginItem = std::move(item); }

    WidgetFrame& frame() const { return *m_frame; }

    DesktopSurface& surface() const { return *m_surface; }

    // In the desktop's points, as the store keeps them (DesktopPoints).
    QPoint place() const;
    void setPlace(QPoint place);

    void show() { m_surface->show(); }

    void hide() { m_surface->hide(); }

    bool isVisible() const { return m_surface->isShown(); }

    // The context menu's texts.
    static const QString editText;
    static const QString addText;
    static const QString removeText;

Q_SIGNALS:
    // The user let go of the window at its new place, in the desktop's points.
    void moved(QPoint position);
    void clicked();
    void editRequested();
    void addRequested();
    void removeRequested();

private:
    void openMenu(QPoint global);

    std::string m_id;
    bool m_editable;
    WidgetFrame* m_frame;
    std::unique_ptr<DesktopSurface> m_surface;
    std::shared_ptr<const LoginItem> m_loginItem;
};
