// SPDX-License-Identifier: MIT
// The smallest Qt Widgets program that shows what the desktop programs show at their start: a
// tray icon and a window with a label in the Japanese face. scripts/measure-memory.sh and
// onair_bench measure the desktop programs against it. It says on standard error when its window
// is made, as pomiOnAir does, and runs until it is stopped.
#include <cstdio>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QPixmap icon(22, 22);
    icon.fill(Qt::darkCyan);
    QSystemTrayIcon tray{QIcon(icon)};
    tray.show();
    QLabel label(QStringLiteral("夜明けのラジオ / ミナト ユウキ"));
    label.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 13));
    std::fputs("Created the single main window\n", stderr);
    label.show();
    return application.exec();
}
