// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>

// Opens a link with the desktop's handler for it: a web page in the browser, a pomionair link in
// the application. Passed in so that tests see what would be opened.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const QUrl& url) = 0;
};
