/*
 * Keeps a list of column names per header text in the user's INI settings.
 */
#include "remembered_columns.h"

#include <QCryptographicHash>
#include <QSettings>

namespace logview {
namespace {

QString columns_key(const QString& header_text) {
    // Hashed because a header may hold slashes, which QSettings reads as group separators; the key
    // is always 40 hex digits after the prefix.
    return QStringLiteral("columns_shown/") +
           QString::fromLatin1(QCryptographicHash::hash(header_text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QSettings settings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrel", "tavrel-reader"); }

}  // namespace

QStringList remembered_columns(const QString& header_text) {
    return settings().value(columns_key(header_text)).toStringList();
}

void remember_columns(const QString& header_text, const QStringList& names) {
    QSettings stored = settings();
    stored.setValue(columns_key(header_text), names);
}

}  // namespace logview
