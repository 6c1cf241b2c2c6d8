#pragma once

#include "log/plan/column_plan.h"

#include <optional>
#include <string>

namespace logview {

// Column plans the user asked to keep ("Запомнить для таких файлов"), in the
// user's settings by the header line's text: a log with the same header is
// read by the same choice without the dialog.
std::optional<PlanChoice> remembered_plan(const std::string& header_text);
void remember_plan(const std::string& header_text, const PlanChoice& choice);

}  // namespace logview
