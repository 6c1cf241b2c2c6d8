// The line on the rows between markers A and B, under the range line, and its menu.
#include "app/app.h"
#include "log_document.h"

#include "app/desktop.h"
#include "chart/log_chart.h"
#include "log/read/row_lines.h"
#include "look.h"
#include "item_breaks.h"
#include "qt_text.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>

namespace logview {

namespace {

const QString save_rows_title = QStringLiteral("Сохранить строки A–B");

}  // namespace

void App::make_stretch_line() {
    stretch_line_ = new QLabel(plot_frame_);
    stretch_line_->setObjectName("stretch_line");
    stretch_line_->setTextFormat(Qt::PlainText);
    stretch_line_->setContentsMargins(look::range_line_margins);
    stretch_line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stretch_line_->setWordWrap(true);
    stretch_line_->hide();  // while both markers are set
    stretch_line_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Копировать"), stretch_line_);
    copy->setObjectName("copy_stretch_action");
    QObject::connect(copy, &QAction::triggered, stretch_line_,
                     [this] { QGuiApplication::clipboard()->setText(with_plain_spaces(stretch_line_->text())); });
    auto* zoom = new QAction(QStringLiteral("Приблизить к участку"), stretch_line_);
    zoom->setObjectName("zoom_stretch_action");
    QObject::connect(zoom, &QAction::triggered, stretch_line_, [this] {
        if (canvas_widget_) canvas_widget_->zoom_to_stretch();
    });
    auto* save = new QAction(QStringLiteral("Сохранить строки A–B…"), stretch_line_);
    save->setObjectName("save_stretch_action");
    QObject::connect(save, &QAction::triggered, stretch_line_, [this] { save_stretch_rows(); });
    stretch_line_->addActions({copy, zoom, save});
}

void App::update_stretch_line() {
    QString text = breaking_between_items(canvas_widget_ ? canvas_widget_->stretch_text() : QString());
    if (const std::optional<RowRange> rows = canvas_widget_ ? canvas_widget_->stretch_rows() : std::nullopt)
        if (const QString gaps = gap_warning_of(rows->first, rows->end); !gaps.isEmpty())
            text += QStringLiteral(" \u00A0 ") + breaking_between_items(gaps);
    stretch_line_->setText(text);
    stretch_line_->setToolTip(text);
    stretch_line_->setVisible(!text.isEmpty());
}

void App::save_stretch_rows() {
    // Rows of the log the chart shows: not those of a load whose chart failed.
    if (!canvas_widget_ || !document_ || !document_->charted()) return;
    const std::optional<RowRange> rows = canvas_widget_->stretch_rows();
    if (!rows) return;
    // Whether nothing stopped the rows: else the user is told what did.
    std::string message;
    const auto went_well = [&](RowLinesResult result) {
        switch (result) {
        case RowLinesResult::written: return true;
        case RowLinesResult::file_changed:
            desktop_.show_warning(root_, save_rows_title,
                                  QStringLiteral("Файл журнала '%1' изменился после загрузки; строки A–B не сохранены. "
                                                 "Загрузите журнал снова.")
                                      .arg(log_name_));
            return false;
        case RowLinesResult::failed:
            desktop_.show_error(root_, QStringLiteral("❌ Ошибка"),
                                QStringLiteral("Не удалось сохранить строки A–B: ") + qt_text(message));
            return false;
        }
        return false;
    };
    // Said before a file name is asked for: rows whose bytes have changed
    // cannot be saved (rows appended since, while following, change none).
    if (!went_well(check_row_lines(document_->row_places(), rows->first, rows->end - 1, message))) return;
    const auto path = desktop_.ask_save_file(root_, save_rows_title, {{QStringLiteral("Файл CSV"), QStringLiteral("*.csv")}},
                                             last_folder_,
                                             QFileInfo(log_name_).completeBaseName() + QStringLiteral("_A-B.csv"));
    if (!path) return;
    last_folder_ = QFileInfo(qt_path(*path)).absolutePath();
    // The document as it is after the dialog: following may have grown it meanwhile.
    went_well(copy_row_lines(document_->row_places(), rows->first, rows->end - 1, *path, message));
}

}  // namespace logview
