// SPDX-License-Identifier: MIT
#include "CardDrawingThread.h"

#include <malloc.h>

#include <QCoreApplication>

QPointer<CardDrawingThread> CardDrawingThread::s_instance;

CardDrawingThread& CardDrawingThread::instance()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (s_instance.isNull()) {
        s_instance = new CardDrawingThread(QCoreApplication::instance());
    }
    return *s_instance;
}

CardDrawingThread::CardDrawingThread(QObject* application)
    : QObject(application)
    , m_drawer(new QObject)
{
    m_thread.setObjectName(QStringLiteral("card drawing"));
    m_drawer->moveToThread(&m_thread);
    m_linger.setSingleShot(true);
    m_linger.setInterval(lingerMilliseconds);
    connect(&m_linger, &QTimer::timeout, this, &CardDrawingThread::end);
}

CardDrawingThread::~CardDrawingThread()
{
    end();
    delete m_drawer;
}

void CardDrawingThread::run(const std::function<void()>& draw)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!m_thread.isRunning()) {
        m_thread.start();
    }
    QMetaObject::invokeMethod(m_drawer, draw, Qt::BlockingQueuedConnection);
    m_linger.start();
}

void CardDrawingThread::end()
{
    if (!m_thread.isRunning()) {
        return;
    }
    m_thread.quit();
    m_thread.wait();
    // The faces' memory went back to the thread's malloc arena; hand the whole pages to the system.
    malloc_trim(0);
}
