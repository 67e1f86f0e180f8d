#pragma once

#include "LinkOpener.h"

// The user's default browser, through the desktop's URL handler.
class DesktopLinkOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override;
};
