/*
 * Turns an errno value into a short Russian phrase to put after a message about a failed call.
 */
#include "log/util/system_reason.h"

#include <cerrno>

namespace logview {

std::string system_reason(int error) {
    // The C library's texts follow the locale and are English on most
    // systems; a user who reads Russian everywhere else sees Russian here too.
    switch (error) {
    case ENOENT: return "нет такого файла или папки";
    case EACCES: return "нет прав доступа";
    case EPERM: return "операция не разрешена";
    case EISDIR: return "это папка";
    case ENOTDIR: return "часть пути — не папка";
    case ELOOP: return "слишком много символических ссылок в пути";
    case ENAMETOOLONG: return "слишком длинное имя";
    case EIO: return "ошибка ввода-вывода";
    case ENOMEM: return "не хватает памяти";
    case EMFILE: return "открыто слишком много файлов";
    case ENFILE: return "в системе открыто слишком много файлов";
    case ENOSPC: return "на устройстве не осталось места";
    case EDQUOT: return "превышена дисковая квота";
    case EROFS: return "файловая система только для чтения";
    case EFBIG: return "файл слишком велик";
    // Shares EFBIG's text: from a file call it means a size or offset too large for the type that
    // has to hold it.
    case EOVERFLOW: return "файл слишком велик";
    case ENXIO: return "нет такого устройства или адреса";
    case ENODEV: return "нет такого устройства";
    case ETXTBSY: return "файл занят";
    case EBUSY: return "устройство или ресурс заняты";
    // On Linux EWOULDBLOCK is the same number, so a case of its own would be a duplicate label and
    // not compile.
    case EAGAIN: return "ресурс временно недоступен";
    case EINTR: return "вызов прерван";
    case EBADF: return "неверный дескриптор файла";
    case EINVAL: return "недопустимый аргумент";
    case EPIPE: return "канал закрыт";
    case ESTALE: return "файл на сетевом диске больше не доступен";
    case ETIMEDOUT: return "время ожидания истекло";
    // The number is kept so that an error not listed can still be looked up. Zero lands here too,
    // so a caller with no errno has to leave the reason out, as write_standard_output does.
    default: return "системная ошибка " + std::to_string(error);
    }
}

}  // namespace logview
