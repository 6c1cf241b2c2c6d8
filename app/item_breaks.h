#pragma once
// Lines of items ("a · b · c") in labels that wrap: they break between the
// items, never inside one.

#include <QChar>
#include <QString>

namespace logview {

// The text with its spaces made non-breaking except after the items'
// separators, so that a line that wraps breaks between items, never inside one.
inline QString breaking_between_items(const QString& text) {
    constexpr QChar no_break(0x00A0);
    QString out = text;
    out.replace(QLatin1Char(' '), no_break);
    for (const QString& separator : {QStringLiteral("·"), QStringLiteral(",")})
        out.replace(separator + no_break, separator + QLatin1Char(' '));
    return out;
}

// Such a line with plain spaces again: what a copy of it holds.
inline QString with_plain_spaces(QString text) { return text.replace(QChar(0x00A0), QLatin1Char(' ')); }

}  // namespace logview
