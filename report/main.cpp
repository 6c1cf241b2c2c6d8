#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "log/util/allocator_arenas.h"
#include "report.h"

int main(int argc, char** argv) {
    // As the window does: the reader's workers share a few arenas, so that what one frees the next reuses.
    logview::share_allocator_arenas();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Printed whole at the end, so that a write that fails is seen with its reason.
    std::ostringstream out;
    const int code = logview::report::run(arguments, out, std::cerr, {.err_is_terminal = isatty(STDERR_FILENO) == 1});
    return logview::report::write_standard_output(code, out.view(), std::cerr);
}
