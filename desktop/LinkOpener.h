#pragma once

#include <QUrl>

// Opens a web page in the user's browser. Passed in so that tests see what would be opened.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const QUrl& url) = 0;
};
