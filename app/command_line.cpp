/*
 * Reads the arguments, without the program's name, into one log path or a refusal text, stopping
 * at the first argument it cannot accept.
 */
#include "app/command_line.h"

#include <QFile>

namespace logview {

CommandLine parse_command_line(const QStringList& arguments) {
    CommandLine out;
    bool options_end = false;
    for (const QString& argument : arguments) {
        if (!options_end && argument == QLatin1String("--")) {
            // From here on a name that starts with a dash is taken as a file.
            options_end = true;
            continue;
        }
        if (!options_end && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            out.refusal = "tavrel-reader: неизвестный параметр '" + argument.toStdString() + "'\n"
                          "использование: tavrel-reader [ФАЙЛ.csv]\n";
            return out;
        }
        if (out.log) {
            out.refusal = "tavrel-reader: открывается один журнал за раз; лишний файл '" + argument.toStdString() +
                          "' не открыт\nиспользование: tavrel-reader [ФАЙЛ.csv]\n";
            // A refusal carries no log, so the first file is dropped too.
            out.log.reset();
            return out;
        }
        out.log = std::filesystem::path(QFile::encodeName(argument).toStdString());
    }
    return out;
}

}  // namespace logview
