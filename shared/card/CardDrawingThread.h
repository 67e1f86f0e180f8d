// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

// Draws the cards of a desktop program on one thread of Qt's global pool. Qt keeps fonts per
// thread, and a card opens six Japanese faces (four weights and the monospaced design), each
// holding a few megabytes of mapped file and FreeType tables for as long as the thread that used
// it lives. A card is drawn again only when what it shows changes, minutes apart, so the faces
// go with the pool thread once it has idled; pictures asked for together (every widget at a
// refresh, a window's card and the desktop card) share one thread and one opening of the faces.
//
// A pool thread also draws faster: Qt's raster fills split every tall fill across the pool,
// except on the pool's own threads, and for a card that costs more in hand-overs than it saves.
//
// For the GUI thread only, which waits for each picture: drawing is no more concurrent than
// before, only its fonts live elsewhere.
class CardDrawingThread {
public:
    // The program's drawing thread, made on first use.
    static CardDrawingThread& instance();

    // Runs draw on the drawing thread, starting one when none is serving, and returns when it is
    // done.
    void run(const std::function<void()>& draw);

    // Whether a pool thread is serving pictures, the faces open.
    bool isServing() const;

private:
    // How long the thread waits for the next picture before it goes back to the pool, and how
    // long an idle pool thread lives after that.
    static constexpr int lingerMilliseconds = 2000;
    static constexpr int poolExpiryMilliseconds = 3000;

    CardDrawingThread();

    // On the pool thread: draws what is asked for until nothing is asked for a while.
    void serve();
    // Ends the wait for the next picture, when the application ends.
    void stop();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // The picture asked for and not yet drawn.
    const std::function<void()>* m_request = nullptr;
    bool m_serving = false;
    bool m_stopping = false;
};
