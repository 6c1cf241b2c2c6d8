#include "copyable_label.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequence>

namespace logview {
namespace {

void set_selectable(QLabel& label, bool selectable) {
    label.setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                             : Qt::NoTextInteraction);
    label.setFocusPolicy(selectable ? Qt::StrongFocus : Qt::NoFocus);
}

// A selectable label keeps its text in a text document, laid out afresh with
// every new text, and a label that can take the focus was measured as slow.
// For the statistics, which a followed log rewrites four times a second, that
// took a few milliseconds each time (the emoji most of it: their glyphs are
// decoded again for every layout), three times what a plain label takes.
// So the label turns selectable, and takes the focus, when a mouse button is
// pressed on it, before the press that starts a selection reaches it, and
// plain again once it loses the focus to another widget or with nothing
// selected.
class SelectableOnPress final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto& label = static_cast<QLabel&>(*watched);
        if (event->type() == QEvent::MouseButtonPress && label.focusPolicy() == Qt::NoFocus) {
            set_selectable(label, true);
            label.setFocus(Qt::MouseFocusReason);
        } else if (event->type() == QEvent::FocusOut) {
            // A selection outlives only a context menu or another window taking the focus.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (!label.hasSelectedText() || (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason))
                set_selectable(label, false);
        }
        return false;
    }
};

}  // namespace

void make_copyable(QLabel& label) {
    set_selectable(label, false);
    label.installEventFilter(new SelectableOnPress(&label));
    auto* copy = new QAction(QStringLiteral("Копировать"), &label);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, &label, [&label] {
        QGuiApplication::clipboard()->setText(label.hasSelectedText() ? label.selectedText() : label.text());
    });
    label.addAction(copy);
    label.setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace logview
