// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

// Draws the cards of a desktop program on a thread of their own. Qt keeps fonts per thread, and
// a card opens six Japanese faces (four weights and the monospaced design), each holding a few
// megabytes of mapped file and FreeType tables for as long as the thread that used it lives. A
// card is drawn again only when what it shows changes, so this thread ends a moment after its
// last picture and gives all of that back; pictures asked for together (every widget at a
// refresh, a window's card and the desktop card) share one opening of the faces.
//
// For the GUI thread only, which waits for each picture: drawing is no more concurrent than
// before, only its fonts live elsewhere.
class CardDrawingThread : public QObject {
    Q_OBJECT

public:
    // The application's drawing thread, made on first use and ended with the application.
    static CardDrawingThread& instance();

    ~CardDrawingThread() override;

    // Runs draw on the drawing thread, starting it when it has ended, and returns when it is done.
    void run(const std::function<void()>& draw);

    // Whether the thread is up, its faces open.
    bool isRunning() const { return m_thread.isRunning(); }

    // How long the thread outlives its last picture.
    static constexpr int lingerMilliseconds = 2000;

private:
    explicit CardDrawingThread(QObject* application);

    void end();

    QThread m_thread;
    // Lives on m_thread, for the calls into it.
    QObject* m_drawer;
    QTimer m_linger;

    static QPointer<CardDrawingThread> s_instance;
};
