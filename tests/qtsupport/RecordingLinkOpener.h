// SPDX-License-Identifier: MIT
#pragma once

#include "LinkOpener.h"

#include <vector>

#include <QString>
#include <QUrl>

// Keeps each link it is asked to open, in order.
class RecordingLinkOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override { opened.push_back(url); }

    std::vector<QUrl> opened;
};
