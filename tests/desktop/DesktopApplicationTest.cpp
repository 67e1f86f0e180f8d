#include "DesktopApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

namespace {

QString cancelText()
{
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

TEST(DesktopApplication, QtsOwnTextsSpeakTheUsersLanguage)
{
    const QString english = cancelText();
    const std::unique_ptr<QTranslator> japanese = qtTranslations(QLocale(QLocale::Japanese));
    ASSERT_NE(japanese, nullptr) << "Qt's translations are not installed";
    QApplication::installTranslator(japanese.get());
    EXPECT_EQ(cancelText(), QStringLiteral("キャンセル"));
    QApplication::removeTranslator(japanese.get());
    EXPECT_EQ(cancelText(), english);

    // A language Qt has no texts for leaves them as they are.
    EXPECT_EQ(qtTranslations(QLocale(QLocale::Zulu)), nullptr);
}

TEST(DesktopApplication, EveryWindowCarriesTheProgramsIcon)
{
    auto& application = *qobject_cast<QApplication*>(QCoreApplication::instance());
    setUpDesktopApplication(application);
    // Dialogs that no one gave an icon of their own, as the gallery and the editor are.
    QDialog dialog;
    const QImage shown = dialog.windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, programIcon().pixmap(32, 32).toImage());
    QApplication::setWindowIcon(QIcon());
}

} // namespace
