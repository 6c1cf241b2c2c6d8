#pragma once

#include <string>

namespace logview {

// The operating system's reason for a failed call, in our own Russian words
// whatever the locale: "нет такого файла или папки" for ENOENT, and
// "системная ошибка N" for a code without words of its own.
std::string system_reason(int error);

}  // namespace logview
