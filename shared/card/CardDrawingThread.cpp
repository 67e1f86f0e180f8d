// SPDX-License-Identifier: MIT
#include "CardDrawingThread.h"

#include <chrono>
#include <malloc.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {

// Ends with the pool thread, after Qt has let go of the thread's fonts: the faces' memory went
// back to malloc, and whole pages of it go back to the system.
struct TrimmedAtExit {
    TrimmedAtExit() = default;
    TrimmedAtExit(const TrimmedAtExit&) = delete;
    TrimmedAtExit& operator=(const TrimmedAtExit&) = delete;

    ~TrimmedAtExit() { malloc_trim(0); }
};

} // namespace

CardDrawingThread& CardDrawingThread::instance()
{
    static CardDrawingThread drawing;
    return drawing;
}

CardDrawingThread::CardDrawingThread()
{
    // The faces close when the thread that drew goes; Qt's default keeps idle pool threads for
    // half a minute, and these programs draw in bursts minutes apart.
    QThreadPool::globalInstance()->setExpiryTimeout(poolExpiryMilliseconds);
    // The application waits for its pool when it ends: a thread waiting for pictures stops at
    // once rather than hold the program up for its linger.
    qAddPostRoutine([] { instance().stop(); });
}

void CardDrawingThread::stop()
{
    const std::scoped_lock lock(m_mutex);
    m_stopping = true;
    m_changed.notify_all();
}

void CardDrawingThread::run(const std::function<void()>& draw)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    std::unique_lock lock(m_mutex);
    if (!m_serving) {
        m_serving = true;
        m_stopping = false;
        QThreadPool::globalInstance()->start([this] { serve(); });
    }
    m_request = &draw;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_request == nullptr; });
}

bool CardDrawingThread::isServing() const
{
    const std::scoped_lock lock(m_mutex);
    return m_serving;
}

void CardDrawingThread::serve()
{
    // While this thread waits for pictures, the pool may run another in its place: Qt's own
    // fills from the GUI thread must never wait for it.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->releaseThread();
    thread_local const TrimmedAtExit trimmed;
    {
        std::unique_lock lock(m_mutex);
        while (m_changed.wait_for(lock, std::chrono::milliseconds(lingerMilliseconds), [this] {
            return m_request != nullptr || m_stopping;
        }) && m_request != nullptr) {
            (*m_request)();
            m_request = nullptr;
            m_changed.notify_all();
        }
        m_serving = false;
    }
    pool->reserveThread();
}
