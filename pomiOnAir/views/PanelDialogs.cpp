// SPDX-License-Identifier: MIT
#include "PanelDialogs.h"

#include "CoverStore.h"
#include "QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {

// One filter over every image format the cover store decodes, so that no format hides another.
QString imageFileFilter()
{
    const QMimeDatabase database;
    QStringList patterns;
    for (const char* name : {"image/jpeg", "image/png", "image/webp", "image/gif", "image/heif",
                             "image/avif", "image/tiff", "image/jxl"}) {
        const QMimeType type = database.mimeTypeForName(QString::fromLatin1(name));
        if (type.isValid()) {
            patterns += type.globPatterns();
        }
    }
    patterns.removeDuplicates();
    return QStringLiteral("画像 (%1)").arg(patterns.join(u' '));
}

// Where the picker opens: the user's pictures folder (their XDG user dirs) where it exists,
// else home; never the folder the application happened to be started from.
QString coverPickerFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) {
        return pictures;
    }
    return QDir::homePath();
}

} // namespace

void openCoverPicker(QWidget& window, const QString& title,
                     std::function<void(const QString&)> picked)
{
    auto* dialog = new QFileDialog(&window, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageFileFilter());
    dialog->setDirectory(coverPickerFolder());
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [picked = std::move(picked)](const QString& file) { picked(file); });
    dialog->open();
}

void openAlert(QWidget& window, const QString& text)
{
    auto* alert = new QMessageBox(&window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(text);
    alert->addButton(qText(CoverTexts::ok), QMessageBox::AcceptRole);
    alert->open();
}

void openNotice(QWidget* mainWindow, const QString& text, const QString& detail)
{
    auto* notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("pomiOnAir"), text,
                                   QMessageBox::NoButton, mainWindow);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);
    notice->setInformativeText(detail);
    notice->addButton(qText(CoverTexts::ok), QMessageBox::AcceptRole);
    notice->show();
}
