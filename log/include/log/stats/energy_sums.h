#pragma once
// Energy from a log's voltage: each row's voltage times the current and the
// interval the charge counts with, so that energy and charge follow the same
// rows, the same rule for a missing current and the same intervals.

#include <cmath>
#include <cstddef>
#include <optional>

#include "log/stats/statistics_sums.h"
#include "log/table/row_values.h"

namespace logview {

// Watt-hours, volts. The mean voltages are time-weighted over the rows with a
// voltage in that direction, empty when those rows stand for no time.
struct EnergyStatistics {
    double wh_in = 0.0;   // Σ v·c·dt / 3600 over rows with c > 0
    double wh_out = 0.0;  // Σ −v·c·dt / 3600 over rows with c < 0
    double wh_net = 0.0;  // wh_in − wh_out
    std::optional<double> mean_v_charge;
    std::optional<double> mean_v_discharge;
    std::size_t rows_without_voltage = 0;  // add nothing to the energy

    bool operator==(const EnergyStatistics&) const = default;
};

// Sums over rows in the order they are added, as StatisticsSums sums the
// charge: a row brings its current reading (missing counts as 0), its
// interval in seconds and its voltage (NaN when missing).
class EnergySums {
public:
    void add_row(double current_reading, double dt, double voltage) noexcept {
        const double current = current_or_zero(current_reading);
        const bool present = !std::isnan(voltage);
        const bool charging = present && current > 0.0;
        const bool discharging = present && current < 0.0;
        // A missing voltage's products are NaN, masked to +0.0.
        const double power_dt = voltage * current * dt;
        const double voltage_dt = voltage * dt;
        energy_in_ += select_or_zero(charging, power_dt);
        energy_out_ += select_or_zero(discharging, -power_dt);
        charge_v_dt_ += select_or_zero(charging, voltage_dt);
        charge_dt_ += select_or_zero(charging, dt);
        discharge_v_dt_ += select_or_zero(discharging, voltage_dt);
        discharge_dt_ += select_or_zero(discharging, dt);
        all_v_dt_ += select_or_zero(present, voltage_dt);
        all_dt_ += select_or_zero(present, dt);
        without_voltage_ += static_cast<std::size_t>(!present);
    }

    // The sums of the rows of `earlier`, then those of `later`.
    static EnergySums join(const EnergySums& earlier, const EnergySums& later) noexcept;

    EnergyStatistics to_statistics() const noexcept;
    // Σ v·dt / Σ dt over every row with a voltage, whatever its current; empty when they stand for no time.
    std::optional<double> mean_voltage() const noexcept;

private:
    double energy_in_ = 0.0, energy_out_ = 0.0;  // W·s
    double charge_v_dt_ = 0.0, charge_dt_ = 0.0;
    double discharge_v_dt_ = 0.0, discharge_dt_ = 0.0;
    double all_v_dt_ = 0.0, all_dt_ = 0.0;
    std::size_t without_voltage_ = 0;
};

}  // namespace logview
