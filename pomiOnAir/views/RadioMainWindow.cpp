// SPDX-License-Identifier: MIT
#include "RadioMainWindow.h"

#include "DesktopApplication.h"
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
    setWindowIcon(programIcon());
    menuBar()->addMenu(makeRadioCommandMenu(panels, this));
    m_trayMenu->setTitle(QStringLiteral("メニュー"));
    m_trayMenu->setObjectName("pomiOnAir.menuBarMenu");
    menuBar()->addMenu(m_trayMenu);
    // A right click on the card offers the same menu, the song's own rows among them.
    QWidget& card = m_view->card();
    card.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&card, &QWidget::customContextMenuRequested, this,
            [this, &card](const QPoint& at) { m_trayMenu->popup(card.mapToGlobal(at)); });
    setCentralWidget(m_view);
    // The window follows its content (the cover menu comes and goes) and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}
