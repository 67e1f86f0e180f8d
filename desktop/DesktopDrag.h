// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QPoint>

// Dragging a desktop surface with the pointer, from global pointer places only, so the surface
// moving under the pointer does not disturb the arithmetic: the surface keeps the offset it had
// from the pointer at the press. A press becomes a drag once the pointer has travelled the
// threshold (Manhattan length) from where it went down; a press and release short of that is a
// click.
class DesktopDrag {
public:
    struct Step {
        // Where the surface goes now; nothing while short of the threshold.
        std::optional<QPoint> place;
        // This step made the press a drag.
        bool started = false;
    };

    explicit DesktopDrag(int threshold = 0)
        : m_threshold(threshold)
    {
    }

    void press(QPoint pointer, QPoint place) { m_start = Start{pointer, place}; }

    Step move(QPoint pointer)
    {
        Step step;
        if (!m_start) {
            return step;
        }
        if (!m_dragging) {
            if ((pointer - m_start->pointer).manhattanLength() < m_threshold) {
                return step;
            }
            m_dragging = true;
            step.started = true;
        }
        step.place = (pointer + m_start->place) - m_start->pointer;
        return step;
    }

    // Whether the press had become a drag. Either way the gesture is over.
    bool release()
    {
        const bool dragged = m_dragging;
        m_start.reset();
        m_dragging = false;
        return dragged;
    }

    bool pressed() const { return m_start.has_value(); }

    bool dragging() const { return m_dragging; }

private:
    struct Start {
        QPoint pointer;
        QPoint place;
    };

    int m_threshold;
    std::optional<Start> m_start;
    bool m_dragging = false;
};
