// The window as it starts: fields, layout, palette, and the credit link.
#include "app_fixture.h"

#include "app/build_settings.h"
#include "app/palette.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace logview::testing {
namespace {

using WindowTest = AppFixture;

// Texts come back in index order, so comparing the result with a list checks the order and the
// count as well as the names. An empty box gives an empty list.
QStringList entries(const QComboBox& list) {
    QStringList names;
    for (int i = 0; i < list.count(); ++i) names << list.itemText(i);
    return names;
}

TEST_F(WindowTest, StartsEmptyWithDefaultChoices) {
    EXPECT_EQ(root.windowTitle(), QStringLiteral("📊 Tavrel Reader v1.5"));
    EXPECT_EQ(root.size(), QSize(1400, 900));
    EXPECT_EQ(app.label_stats()->text(), QStringLiteral("Загрузите CSV для анализа"));

    // The stored mode and the three radio buttons are checked separately, since either could be
    // set without the other.
    EXPECT_EQ(app.var_ma_type(), SmoothingMode::Off);
    EXPECT_TRUE(app.rb_ma_none()->isChecked());
    EXPECT_FALSE(app.rb_ma_5()->isChecked());
    EXPECT_FALSE(app.rb_ma_10()->isChecked());

    const QStringList palette_names = {"Красный", "Оранжевый", "Синий", "Чёрный",
                                       "Зелёный", "Фиолетовый", "Жёлтый", "Серый"};
    for (QComboBox* list : {app.cb_current(), app.cb_temp()}) {
        EXPECT_EQ(entries(*list), palette_names);
        EXPECT_FALSE(list->isEditable());
    }
    EXPECT_EQ(app.cb_current()->currentText(), QStringLiteral("Синий"));
    EXPECT_EQ(app.cb_temp()->currentText(), QStringLiteral("Оранжевый"));

    // isVisible() is false for a widget with a hidden ancestor too, so it can't tell on its own
    // that the bar itself was hidden.
    EXPECT_FALSE(app.progress_bar()->isVisible());
    EXPECT_EQ(app.progress_var(), 0.0);
    EXPECT_EQ(app.progress_bar()->value(), 0);

    EXPECT_EQ(app._last_df(), nullptr);
    EXPECT_EQ(app.canvas_widget(), nullptr);
    EXPECT_EQ(app.toolbar(), nullptr);
    // Only direct children are looked for: a chart or placeholder put straight into the container
    // before a load would show up here.
    EXPECT_TRUE(app.canvas_container()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_TRUE(app.canvas_container()->isVisible());
    EXPECT_EQ(app.canvas_container()->palette().color(QPalette::Window), QColor("#ffffff"));
    EXPECT_EQ(app.canvas_container()->frameShadow(), QFrame::Raised);

    EXPECT_TRUE(desktop.dialog_titles.empty()) << "no file is asked for at start";
}

// Twelve characters wide, more than any colour name needs: no room kept for an icon the entries never have.
TEST_F(WindowTest, ColourListsAreTwelveCharactersWide) {
    // A reference box with the same parent and font gets its frame and arrow measured by the same
    // style, so no pixel widths of a platform are written into the test.
    QComboBox twelve_characters(app.top_frame());
    twelve_characters.setFont(app.cb_current()->font());
    const QString text(12, QLatin1Char('X'));
    twelve_characters.addItem(text);
    twelve_characters.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Its text is measured by its ink; twelve characters are twelve advances.
    const QFontMetrics metrics(app.cb_current()->font());
    // Takes the ink width out of the reference's hint and puts twelve advances in, leaving frame
    // and arrow as they were. With a hint of 130, ink of 95 and an advance of 8, the result is 130
    // - 95 + 96 = 131.
    const int expected = twelve_characters.sizeHint().width() - metrics.boundingRect(text).width() +
                         12 * metrics.horizontalAdvance(QLatin1Char('X'));
    for (QComboBox* list : {app.cb_current(), app.cb_temp()}) {
        EXPECT_EQ(list->sizeHint().width(), expected);
        EXPECT_EQ(list->width(), expected) << "laid out at that width";
    }
}

TEST_F(WindowTest, ControlRowRunsLoadButtonThenEachColoursCaptionAndList) {
    // Positions are mapped to the window, so widgets with different parents can be compared on one
    // axis.
    const auto x_of = [&](QWidget* widget) { return widget->mapTo(&root, QPoint(0, 0)).x(); };
    QList<QLabel*> captions;
    // The captions are found by how their text begins. findChildren() follows the object tree, not
    // the screen, hence the sort by x below.
    for (QLabel* label : app.top_frame()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Цвет"))) captions << label;
    // Stops the test here on a wrong count, because captions[0] and captions[1] are indexed next.
    ASSERT_EQ(captions.size(), 2);
    std::sort(captions.begin(), captions.end(), [&](QLabel* a, QLabel* b) { return x_of(a) < x_of(b); });
    EXPECT_EQ(captions[0]->text(), QStringLiteral("Цвет график тока:"));
    EXPECT_EQ(captions[1]->text(), QStringLiteral("Цвет график температуры:"));

    EXPECT_EQ(x_of(app.btn_load()), 10);
    EXPECT_EQ(app.btn_load()->text(), QStringLiteral("📁 Выбрать CSV файл"));
    // x plus width is the first pixel after a widget, so what is added is the gap itself. A button
    // 150 wide at 10 puts the caption at 10 + 150 + 20 = 180.
    EXPECT_EQ(x_of(captions[0]), x_of(app.btn_load()) + app.btn_load()->width() + 15 + 5);
    EXPECT_EQ(x_of(app.cb_current()), x_of(captions[0]) + captions[0]->width() + 5 + 2);
    EXPECT_EQ(x_of(captions[1]), x_of(app.cb_current()) + app.cb_current()->width() + 2 + 15);
    EXPECT_EQ(x_of(app.cb_temp()), x_of(captions[1]) + captions[1]->width() + 15 + 2);
}

TEST_F(WindowTest, ProgressBarFillsTheRestOfTheControlRowWhileLoading) {
    QRect bar;
    int list_right = 0;
    // The geometry is copied from inside the load, while the bar is laid out. Should the hook not
    // run, bar stays a null rectangle with left 0, while the check below expects 0 + 1 + 2 + 10 =
    // 13, so the test fails instead of passing on nothing.
    recorder.on_summary = [&] {
        bar = QRect(app.progress_bar()->mapTo(app.top_frame(), QPoint(0, 0)), app.progress_bar()->size());
        list_right = app.cb_temp()->geometry().right();
    };
    app.load_log(write_rows("log.csv", 3));
    EXPECT_TRUE(desktop.boxes.empty());
    // QRect::right() is the last pixel inside, one less than left plus width; the 1 steps to the
    // first free pixel before the gaps of 2 and 10.
    EXPECT_EQ(bar.left(), list_right + 1 + 2 + 10);
    // The frame's last pixel is width - 1. In a frame 1400 wide the bar has to end at 1389.
    EXPECT_EQ(bar.right(), app.top_frame()->width() - 1 - 10);
}

TEST_F(WindowTest, LeftPaneKeepsItsWidthWhenTheWindowGrows) {
    EXPECT_EQ(app.stats_frame()->width(), 320);
    const int chart_width = app.plot_frame()->width();
    // The window starts 1400 wide, so this adds 400 pixels, and the chart's side has to take all
    // of them.
    root.resize(1800, 1000);
    // Lets pending layout events run before the new widths are read.
    QApplication::processEvents();
    EXPECT_EQ(app.stats_frame()->width(), 320);
    EXPECT_EQ(app.plot_frame()->width(), chart_width + 400);
    // The smoothing box sits at the bottom of the pane, the summary takes the height above it.
    EXPECT_EQ(app.ma_frame()->geometry().bottom(), app.stats_frame()->contentsRect().bottom() - 5);
    EXPECT_EQ(app.label_stats()->geometry().bottom() + 1 + 10, app.ma_frame()->geometry().top());
}

TEST_F(WindowTest, SummaryFontIsMonospacedSoColumnsLineUp) {
    // QFontInfo describes the font really matched on this machine, while QFont would only repeat
    // what was asked for.
    EXPECT_TRUE(QFontInfo(app.label_stats()->font()).fixedPitch()) << QFontInfo(app.label_stats()->font()).family().toStdString();
    EXPECT_EQ(app.label_stats()->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

TEST_F(WindowTest, LeftPressOnCreditOpensTheMakersPage) {
    EXPECT_EQ(app.link_label()->text(), QString::fromUtf8(build_settings::credit_text));
    EXPECT_EQ(app.link_label()->cursor().shape(), Qt::PointingHandCursor);

    const QPointF inside(2, 2);
    // The right press goes first, while the list of opened addresses is still empty; after the
    // left one, exactly one entry proves that only that press counted. sendEvent() delivers before
    // it returns, so no event loop is needed.
    QMouseEvent right(QEvent::MouseButtonPress, inside, app.link_label()->mapToGlobal(inside), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(app.link_label(), &right);
    EXPECT_TRUE(desktop.opened_urls.empty());

    QMouseEvent left(QEvent::MouseButtonPress, inside, app.link_label()->mapToGlobal(inside), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.link_label(), &left);
    ASSERT_EQ(desktop.opened_urls.size(), 1u);
    EXPECT_EQ(desktop.opened_urls[0], QUrl(QString::fromUtf8(build_settings::credit_url)));
}

TEST(PaletteTest, NamesGiveTheirValueAndAnythingElseBlack) {
    QWidget root;
    // Locals are destroyed in reverse order, so the App goes before the desktop and the widget it
    // was built on.
    ScriptedDesktop desktop;
    const App app(root, desktop);
    // The last rows show that a name has to match exactly: another case, a trailing space or е in
    // place of ё gives black. Black is also the value of a real entry, so the result alone doesn't
    // tell an unknown name from "Чёрный".
    const struct {
        const char* name;
        const char* hex;
    } cases[] = {
        {"Красный", "#E91E63"}, {"Оранжевый", "#FF9800"}, {"Синий", "#1976D2"},    {"Чёрный", "#000000"},
        {"Зелёный", "#4CAF50"}, {"Фиолетовый", "#9C27B0"}, {"Жёлтый", "#FFEB3B"},  {"Серый", "#9E9E9E"},
        {"", "#000000"},        {"Blue", "#000000"},       {"синий", "#000000"},   {"Серый ", "#000000"},
        {"Черный", "#000000"},  // the palette spells it with ё
    };
    for (const auto& c : cases)
        EXPECT_EQ(app.get_color_hex(QString::fromUtf8(c.name)), QString::fromUtf8(c.hex)) << c.name;
}

TEST_F(WindowTest, EveryToolHasAnIconAndATooltipAndStaysInViewWhenTheWindowIsNarrow) {
    // The toolbar is null until a log is loaded, so the load has to come before it is
    // dereferenced.
    app.load_log(write_rows("tools.csv", 120));
    QToolBar& toolbar = *app.toolbar();
    // Collected afresh at each call. Actions whose widget is no QToolButton, such as separators,
    // drop out, because qobject_cast gives null for them.
    const auto tools = [&] {
        std::vector<QToolButton*> buttons;
        for (QAction* action : toolbar.actions())
            if (auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(action))) buttons.push_back(button);
        return buttons;
    };
    // Without a minimum count the loops below would pass on an empty toolbar.
    ASSERT_GE(tools().size(), 11u);
    for (const QToolButton* button : tools()) {
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
    }
    const auto with_text = [&] {
        const std::vector<QToolButton*> buttons = tools();
        return std::count_if(buttons.begin(), buttons.end(), [](const QToolButton* button) {
            return button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        });
    };
    EXPECT_GT(with_text(), 0) << "texts beside the icons where there is room";
    // A QToolBar hides the buttons that don't fit and moves them behind an extension arrow, so
    // isVisible() tells whether they all found room. The wider size comes second, to check growing
    // back after shrinking.
    for (const QSize size : {QSize(1000, 700), QSize(1400, 900)}) {
        root.resize(size);
        QApplication::processEvents();
        for (const QToolButton* button : tools())
            EXPECT_TRUE(button->isVisible()) << size.width() << " " << button->toolTip().toStdString();
    }
    // The loop ended at 1400, so the window is narrowed again before the texts are counted.
    root.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(with_text(), 0) << "icons alone where the texts do not fit";
}

}  // namespace
}  // namespace logview::testing
