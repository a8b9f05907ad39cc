// Qt's own texts in the user's language, beside the program's Chinese ones.
#include "app/QtTranslations.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList MenuTexts(QLineEdit& box)
{
    // The caller owns the menu from createStandardContextMenu; the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

TEST(QtTranslations, TheEditBoxMenuSpeaksTheUsersLanguage)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QLineEdit box;
    // With no translations loaded, Qt's own menu still reads in English despite the Chinese
    // locale.
    ASSERT_TRUE(MenuTexts(box).join(QLatin1Char('|')).contains(QStringLiteral("Copy")));

    // scripts/setup.sh installs Qt's translations.
    ASSERT_TRUE(LoadQtTranslations(*qApp));
    // A new menu is built after loading, so its texts come from the installed translations.
    const QString texts = MenuTexts(box).join(QLatin1Char('|'));
    EXPECT_FALSE(texts.contains(QStringLiteral("Copy"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("复制"))) << texts.toStdString();
}

}  // namespace
