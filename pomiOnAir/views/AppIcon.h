#pragma once

#include <QIcon>

// The application's radio, from the icon theme when it has one under the application's name,
// else the drawing that ships inside the program.
QIcon appIcon();

// The mark before the current station in the station menu.
QIcon checkmarkIcon();
