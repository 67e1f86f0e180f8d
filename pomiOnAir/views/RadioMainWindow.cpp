#include "RadioMainWindow.h"

#include "AppIcon.h"
#include "RadioCommandMenu.h"
#include "RadioMainView.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>

RadioMainWindow::RadioMainWindow(RadioPanels& panels, RadioMenuParts parts)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint)
    , m_view(new RadioMainView(panels, this))
    , m_trayMenu(new RadioMenuView(panels, std::move(parts), this))
{
    setWindowTitle("pomiOnAir");
    setObjectName("pomiOnAir.main");
    setWindowIcon(appIcon());
    menuBar()->addMenu(makeRadioCommandMenu(panels, this));
    m_trayMenu->setTitle(QStringLiteral("メニュー"));
    m_trayMenu->setObjectName("pomiOnAir.menuBarMenu");
    menuBar()->addMenu(m_trayMenu);
    setCentralWidget(m_view);
    // The window follows its content (the cover menu comes and goes) and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}
