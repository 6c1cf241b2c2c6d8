/*
 * Turns a left press into a signal and leaves the other buttons to QLabel.
 */
#include "link_label.h"

#include <QMouseEvent>

namespace logview {

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit left_pressed();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

}  // namespace logview
