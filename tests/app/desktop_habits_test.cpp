// What users of desktop windows bring with them: Qt's own texts in Russian,
// and a summary that can be selected and copied.
#include "app_fixture.h"

#include "app/qt_translations.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

namespace logview::testing {
namespace {

using DesktopHabitsTest = AppFixture;

TEST(QtTranslationsTest, QtsOwnDialogTextsAreRussianWhateverTheLocale) {
    ASSERT_TRUE(install_russian_qt_translations(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
}

TEST_F(DesktopHabitsTest, SummaryCopiesWholeOrSelectedWithoutLookingDifferent) {
    app.load_log(write_rows("log.csv", 20));
    QLabel& summary = *app.label_stats;
    ASSERT_TRUE(summary.text().startsWith(QStringLiteral("📊 Статистика:")));
    EXPECT_EQ(summary.textFormat(), Qt::PlainText);

    const QList<QAction*> menu = summary.actions();
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(summary.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("Копировать"));

    QGuiApplication::clipboard()->clear();
    menu[0]->trigger();  // nothing selected: the whole summary
    EXPECT_EQ(QGuiApplication::clipboard()->text(), summary.text());

    summary.setSelection(0, 13);
    summary.setFocus();
    QTest::keyClick(&summary, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("📊 Статистика"));
}

}  // namespace
}  // namespace logview::testing
