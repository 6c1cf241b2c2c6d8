#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace logview::chart {

// One cycle as the fade chart draws it.
struct FadePoint {
    double charge_out_ah = 0;                 // the charge its discharge gave out
    std::optional<double> efficiency_pct;     // none where it has no charge in
    bool complete = true;                     // drawn hollow when not
};

// Capacity fade at a glance: each cycle's charge out (left axis, А·ч) and
// coulombic efficiency (right axis, %) against its number, counted from 1.
// A click on a point, or near it, tells which cycle it is.
class FadeChart : public QWidget {
    Q_OBJECT
public:
    explicit FadeChart(QWidget* parent = nullptr);
    ~FadeChart() override;

    // Draws `cycles` in place of those before, both value axes fitted to them. Repaints.
    void set_cycles(std::vector<FadePoint> cycles);
    std::size_t cycle_count() const noexcept;

    // The cycle (0-based) whose point lies nearest `pixel` of this widget,
    // within a few pixels; nothing elsewhere.
    std::optional<std::size_t> cycle_at(QPoint pixel) const;
    // Where the point of cycle `index` is drawn: its charge out, or its
    // efficiency when `efficiency` is set (none when it has none).
    std::optional<QPoint> point_of(std::size_t index, bool efficiency = false) const;

    // The figure as PNG, PDF or SVG by the path's suffix (PNG when it has
    // none of them), titled `document_name` in the file's metadata. False
    // when the file cannot be written.
    bool save_figure(const QString& path, const QString& document_name) const;

signals:
    // The point of cycle `index` (0-based) was clicked.
    void cycle_clicked(std::size_t index);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace logview::chart
