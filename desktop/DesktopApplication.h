// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QIcon>

class QApplication;
class QLocale;
class QTranslator;

// What every window of a desktop program shares, set up once its application exists: the
// program's icon on each window (main window, dialogs, gallery, editor), Qt's own texts
// (standard dialogs, context menus, buttons) in the user's language, and check boxes that a dark
// palette shows.
void setUpDesktopApplication(QApplication& application);

// The application's icon: the desktop theme's, or the one built in where none is installed.
QIcon programIcon();

// Qt's own translations for the locale, from the folder Qt installs them in; nothing where it
// has none for that language.
std::unique_ptr<QTranslator> qtTranslations(const QLocale& locale);
