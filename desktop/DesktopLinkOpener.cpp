// SPDX-License-Identifier: MIT
#include "DesktopLinkOpener.h"

#include <QDesktopServices>

// Opens a link by handing it to Qt's QDesktopServices.
void DesktopLinkOpener::open(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
