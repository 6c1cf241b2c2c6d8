#include <iostream>
#include <string_view>
#include <vector>

#include "report.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return logview::report::run(arguments, std::cout, std::cerr);
}
