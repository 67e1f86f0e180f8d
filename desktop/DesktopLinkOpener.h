// SPDX-License-Identifier: MIT
#pragma once

#include "LinkOpener.h"

// The desktop's URL handler (xdg-open and its kin), which picks the program for the link.
class DesktopLinkOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override;
};
