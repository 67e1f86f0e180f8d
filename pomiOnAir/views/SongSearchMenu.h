// SPDX-License-Identifier: MIT
#pragma once

#include "RadioTrack.h"

class LinkOpener;
class QMenu;

// "曲を探す": a submenu with one entry per music service, each opening that service's search for
// the song's title and artist in the user's browser.
QMenu* addSongSearchMenu(QMenu& menu, const RadioTrack& track, LinkOpener& opener);
