// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>

class QWidget;

// The model's dialogs, as the application shows them: window-modal on the main window, gone once
// answered.

// The cover picker: one existing file, over every image format the cover store reads. `picked`
// receives the file; a cancelled picker calls nothing.
void openCoverPicker(QWidget& window, const QString& title,
                     std::function<void(const QString&)> picked);

// A warning with one OK button.
void openAlert(QWidget& window, const QString& text);

// A notice that waits for nobody (the application goes on behind it): the text, the reason below
// it, and OK. On the main window when there is one.
void openNotice(QWidget* mainWindow, const QString& text, const QString& detail);
