#pragma once

#include <QLabel>

namespace logview {

// A label that reports presses of the left mouse button, for the header's web link.
class LinkLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void left_pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace logview
