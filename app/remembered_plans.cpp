/*
 * Stores a plan choice in the user's INI settings as a map of named parts, under a key hashed from
 * the header text. Reading and writing both go through each_part, so they can't disagree on the
 * names.
 */
#include "remembered_plans.h"

#include "qt_text.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QVariantMap>

#include <utility>

namespace logview {
namespace {

QString plan_key(const std::string& header_text) {
    return QStringLiteral("column_plans/") +
           QString::fromLatin1(
               QCryptographicHash::hash(QByteArray::fromStdString(header_text), QCryptographicHash::Sha1).toHex());
}

QSettings settings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrel", "tavrel-reader"); }

// The parts of a choice by their names in the settings.
template <class Choice, class Visit>
void each_part(Choice& choice, const Visit& visit) {
    // These names are the stored format: renaming one makes that part of plans already kept come
    // back unset.
    visit("time", choice.time);
    visit("time_unit", choice.time_unit);
    visit("current", choice.current);
    visit("current_unit", choice.current_unit);
    visit("current_sign", choice.current_sign);
    visit("temperature", choice.temperature);
    visit("voltage", choice.voltage);
    visit("voltage_unit", choice.voltage_unit);
}

}  // namespace

std::optional<PlanChoice> remembered_plan(const std::string& header_text) {
    const QVariant stored = settings().value(plan_key(header_text));
    // Tells "no plan kept" from a kept plan whose parts are all unset, which returns an empty
    // choice.
    if (!stored.isValid()) return std::nullopt;
    const QVariantMap parts = stored.toMap();
    PlanChoice choice;
    each_part(choice, [&](const char* name, std::optional<std::string>& part) {
        // A part not in the map stays nullopt, as it was when stored.
        if (parts.contains(name)) part = parts.value(name).toString().toStdString();
    });
    return choice;
}

void remember_plan(const std::string& header_text, const PlanChoice& choice) {
    QVariantMap parts;
    each_part(choice, [&](const char* name, const std::optional<std::string>& part) {
        // Unset parts are left out, not stored as empty text, so that reading can tell the two
        // apart.
        if (part) parts.insert(name, qt_text(*part));
    });
    // The header the plan is kept for, to read the settings by.
    parts.insert("header", qt_text(header_text));
    QSettings stored = settings();
    stored.setValue(plan_key(header_text), parts);
}

}  // namespace logview
