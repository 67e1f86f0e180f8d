// SPDX-License-Identifier: MIT
#include "FirstFrameGate.h"

#include <QEvent>

FirstFrameGate::FirstFrameGate(std::function<void(Job)> start, QObject* parent)
    : QObject(parent)
    , m_start(std::move(start))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &FirstFrameGate::release);
}

void FirstFrameGate::hold()
{
    m_holding = true;
}

void FirstFrameGate::releaseAfterFirstFrame(QWidget* window, std::chrono::milliseconds limit)
{
    if (window == nullptr) {
        QMetaObject::invokeMethod(this, &FirstFrameGate::release, Qt::QueuedConnection);
        return;
    }
    m_window = window;
    window->installEventFilter(this);
    m_limit.start(limit);
}

void FirstFrameGate::run(Job job)
{
    if (m_holding) {
        m_held.push_back(std::move(job));
    } else {
        m_start(std::move(job));
    }
}

bool FirstFrameGate::eventFilter(QObject* watched, QEvent* event)
{
    // The paint event comes before the painting: the frame is drawn and handed to the display
    // within the same turn of the event loop, so the release waits for the next.
    if (watched == m_window && event->type() == QEvent::Paint) {
        m_window->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &FirstFrameGate::release, Qt::QueuedConnection);
    }
    return false;
}

void FirstFrameGate::release()
{
    m_limit.stop();
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_holding = false;
    std::vector<Job> held = std::move(m_held);
    m_held.clear();
    for (Job& job : held) {
        m_start(std::move(job));
    }
}
