#pragma once

#include <optional>

#include <QPoint>

// The drag of the desktop card by its strip, from global mouse positions only, so the card
// moving under the mouse does not disturb the arithmetic.
class CardDrag {
public:
    struct Step {
        // Where the card goes now; nothing when no press started the drag.
        std::optional<QPoint> origin;
        // The first drag event since the press: the grabbing cursor goes on.
        bool started = false;
    };

    void press(QPoint mouse, QPoint cardOrigin)
    {
        m_moved = false;
        m_start = Start{mouse, cardOrigin};
    }

    Step drag(QPoint mouse)
    {
        Step step;
        if (!m_moved) {
            m_moved = true;
            step.started = true;
        }
        if (m_start) {
            step.origin = (mouse + m_start->origin) - m_start->mouse;
        }
        return step;
    }

    // True when the card was dragged: the grabbing cursor goes off and the card settles. A press
    // and release without a drag leaves the card and its stored place alone.
    bool release()
    {
        const bool moved = m_moved;
        if (moved) {
            m_start.reset();
        }
        m_moved = false;
        return moved;
    }

    bool dragging() const { return m_moved; }

private:
    struct Start {
        QPoint mouse;
        QPoint origin;
    };

    std::optional<Start> m_start;
    bool m_moved = false;
};
