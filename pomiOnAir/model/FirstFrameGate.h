// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Holds work back while a window is drawing its first frame: work started then (loading the
// transfer module, a TLS handshake) competes for the processor and the dynamic loader with
// what the window still loads and draws. Work passes straight through when nothing is held.
class FirstFrameGate : public QObject {
public:
    using Job = std::function<void()>;

    // `start` starts a job that is let through.
    explicit FirstFrameGate(std::function<void(Job)> start, QObject* parent = nullptr);

    // From now on, jobs wait.
    void hold();
    // Lets the held jobs through, in order, as soon as the window has painted once, or after
    // `limit` if it never does (a window that is never mapped); without a window, at the event
    // loop's next turn.
    void releaseAfterFirstFrame(QWidget* window, std::chrono::milliseconds limit);

    // Starts the job, or keeps it until the release.
    void run(Job job);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    std::function<void(Job)> m_start;
    std::vector<Job> m_held;
    bool m_holding = false;
    QPointer<QWidget> m_window;
    QTimer m_limit;
};
