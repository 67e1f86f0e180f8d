// SPDX-License-Identifier: MIT
#include "DesktopApplication.h"

#include "BundleInfo.h"
#include "DesktopStyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTranslator>

// Gives the whole application its style, icon and Qt translations; programIcon and qtTranslations
// find the last two, each with an answer for when nothing is installed.
void setUpDesktopApplication(QApplication& application)
{
    // The current style is passed by name, so the proxy makes its own base style instead of
    // holding the one that setStyle replaces.
    QApplication::setStyle(new DesktopStyle(QApplication::style()->name()));
    QApplication::setWindowIcon(programIcon());
    if (std::unique_ptr<QTranslator> translations = qtTranslations(QLocale())) {
        QApplication::installTranslator(translations.get());
        // Installing a translator does not hand over its ownership, so the application becomes its
        // parent and keeps it alive.
        translations.release()->setParent(&application);
    }
}

QIcon programIcon()
{
    const QString name = QString::fromUtf8(applicationIdentifier.data(),
                                           static_cast<qsizetype>(applicationIdentifier.size()));
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/") + name + ".svg"));
}

std::unique_ptr<QTranslator> qtTranslations(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    // For a German locale this finds a file such as qtbase_de.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return nullptr;
    }
    return translator;
}
