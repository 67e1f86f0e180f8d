// SPDX-License-Identifier: MIT
// pomi-gnome-screenshot FILE: a picture of the whole GNOME Shell screen, as the shell itself
// composes it, written to FILE (PNG). The shell takes screenshots only for the desktop's own
// screenshot tool, so this takes that tool's name on the session bus first.
#include <iostream>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: pomi-gnome-screenshot FILE\n";
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerService(QStringLiteral("org.gnome.Screenshot"))) {
        std::cerr << "pomi-gnome-screenshot: cannot take the screenshot tool's name\n";
        return 1;
    }
    // The shell learns of the new owner from the bus's signal.
    QThread::msleep(500);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    call << false << false << QString::fromLocal8Bit(argv[1]);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().front().toBool()) {
        std::cerr << "pomi-gnome-screenshot: " << reply.errorMessage().toStdString() << '\n';
        return 1;
    }
    return 0;
}
