// SPDX-License-Identifier: MIT
#pragma once

#include "DesktopSurface.h"

#include <memory>

#include <QWidget>

// A desktop surface on X11 and XWayland: a frameless window of the normal type with no
// transient-for, kept below and on every workspace by the window manager's own states, out of
// the task bar, pager and switcher, never focused. A utility window (Qt::Tool) would be made
// transient for the program's group leader, which mutter stacks above that leader and KWin hides
// while the program is inactive. With a compositor the window is translucent and its corners are
// cut smoothly; without one they are cut by the window's one-bit shape, as clear pixels would show
// black. The card's strip is the window's input shape: one window, so that no part of the card
// is wholly transparent for input, which a reparenting manager's frame would answer in its stead.
class X11DesktopSurface final : public DesktopSurface {
    Q_OBJECT

public:
    X11DesktopSurface(Options options, QWidget* content);
    ~X11DesktopSurface() override;

    QPoint place() const override;
    void setPlace(QPoint place) override;

    void show() override;
    void hide() override;
    bool isShown() const override;

    void contentChanged() override;

    // The window on screen, for the window system's tests.
    QWidget& window() const;

    // Whether the corners are cut by the window's shape rather than drawn clear.
    bool cutByShape() const { return m_cutByShape; }

protected:
    void applyCursor(Qt::CursorShape shape) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Window;

    void cutCorners();

    std::unique_ptr<Window> m_window;
    bool m_cutByShape = false;
    // The window was shown and has not yet been exposed since.
    bool m_awaitingExpose = false;
};
