/*
 * Joins energy sums of separate stretches of rows and turns them into watt-hours and mean
 * voltages. The sums stay undivided until to_statistics or mean_voltage, so that stretches of
 * unequal length can be joined by plain addition.
 */
#include "log/stats/energy_sums.h"

namespace logview {
namespace {

// 12 V for 10 s and 14 V for 30 s give 540 / 40 = 13.5 V. With no time summed there is no mean,
// rather than a division by zero.
std::optional<double> time_weighted(double sum_v_dt, double sum_dt) {
    if (sum_dt > 0.0) return sum_v_dt / sum_dt;
    return std::nullopt;
}

}  // namespace

EnergySums EnergySums::join(const EnergySums& earlier, const EnergySums& later) noexcept {
    EnergySums out;
    out.energy_in_ = earlier.energy_in_ + later.energy_in_;
    out.energy_out_ = earlier.energy_out_ + later.energy_out_;
    out.charge_v_dt_ = earlier.charge_v_dt_ + later.charge_v_dt_;
    out.charge_dt_ = earlier.charge_dt_ + later.charge_dt_;
    out.discharge_v_dt_ = earlier.discharge_v_dt_ + later.discharge_v_dt_;
    out.discharge_dt_ = earlier.discharge_dt_ + later.discharge_dt_;
    out.all_v_dt_ = earlier.all_v_dt_ + later.all_v_dt_;
    out.all_dt_ = earlier.all_dt_ + later.all_dt_;
    out.without_voltage_ = earlier.without_voltage_ + later.without_voltage_;
    return out;
}

EnergyStatistics EnergySums::to_statistics() const noexcept {
    EnergyStatistics out;
    // Watt-seconds to watt-hours: 7200 becomes 2.
    out.wh_in = energy_in_ / 3600.0;
    out.wh_out = energy_out_ / 3600.0;
    out.wh_net = out.wh_in - out.wh_out;
    out.mean_v_charge = time_weighted(charge_v_dt_, charge_dt_);
    out.mean_v_discharge = time_weighted(discharge_v_dt_, discharge_dt_);
    out.rows_without_voltage = without_voltage_;
    return out;
}

std::optional<double> EnergySums::mean_voltage() const noexcept { return time_weighted(all_v_dt_, all_dt_); }

}  // namespace logview
