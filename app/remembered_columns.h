#pragma once

#include <QString>
#include <QStringList>

namespace logview {

// The columns last shown as panels for logs of one header (its text), in
// the user's settings: "Как в прошлый раз" brings them back in a later run.
// None remembered: an empty list.
QStringList remembered_columns(const QString& header_text);
void remember_columns(const QString& header_text, const QStringList& names);

}  // namespace logview
