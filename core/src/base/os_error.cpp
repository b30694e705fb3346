/*
 * Turns an operating-system error into the two texts a Failure carries: a Russian cause and remedy
 * for the broker, picked by grouping error numbers in one switch, and the system's own message
 * with its number for the trail. os_failure joins the two and adds the failed step through
 * Failure::within, so a caller passes only the error and the step.
 */
#include "base/os_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace vellumark {

// strerror gives the message for the number; the number is appended too, so the trail still names
// the exact error whatever the message says: 13 ends in " (os error 13)".
std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", std::strerror(error_number), error_number);
}

std::string os_error_text(const std::error_code& error) {
  return fmt::format("{} (os error {})", error.message(), error.value());
}

// Errors with the same remedy share one text: both permission errors, both disk-full errors, every
// network failure. Any number not listed falls to the default, which keeps the number in the
// broker's text, so support can tell which error it was: 71 gives "(код 71)".
std::string os_cause_text(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "такого файла или папки нет — возможно, их переименовали, переместили или удалили";
    case ENOTDIR:
      return "в пути на месте папки оказался файл — проверьте путь";
    case EISDIR:
      return "на месте файла оказалась папка — укажите файл";
    case EACCES:
    case EPERM:
      return "нет прав доступа — разрешите доступ своей учётной записи или выберите другое место";
    case EROFS:
      return "диск или папка открыты только для чтения — выберите место, куда можно записывать";
    case ENOSPC:
    case EDQUOT:
      return "на диске не осталось места — освободите место и повторите";
    case EIO:
      return "диск не смог прочитать или записать данные — проверьте диск (или флешку) и "
             "повторите";
    case EEXIST:
    case ENOTEMPTY:
      return "файл или папка с таким именем уже есть — выберите другое имя";
    case ELOOP:
      return "на этом месте символическая ссылка — программа не переходит по ссылкам, укажите "
             "сам файл или папку";
    case ENAMETOOLONG:
      return "слишком длинное имя или путь — сократите их";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов — закройте лишние программы и повторите";
    case ENOMEM:
      return "не хватает памяти — закройте лишние программы и повторите";
    case EBUSY:
    case ETXTBSY:
      return "файл занят другой программой — закройте её и повторите";
    case EFBIG:
      return "файл слишком большой";
    case EXDEV:
      return "файл нельзя перенести на другой диск — выберите место на том же диске";
    case EINVAL:
      return "это не обычный файл — укажите обычный файл";
    case ENODEV:
    case ENXIO:
      return "устройство недоступно — проверьте, что диск подключён";
    case ENOEXEC:
      return "файл программы повреждён или не подходит для этого компьютера — переустановите её";
    case EAGAIN:
    case EINTR:
      return "система не успела выполнить действие — повторите";
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
      return "сетевой диск или служба недоступны — проверьте подключение и повторите";
    default:
      return fmt::format(
          "сбой операционной системы (код {}) — повторите; если не пройдёт, напишите в «Поддержку»",
          error_number);
  }
}

Failure os_failure(int error_number, std::string_view step) {
  return Failure(os_cause_text(error_number), os_error_text(error_number)).within(step);
}

// The code's value goes to the same table as an errno number would.
Failure os_failure(const std::error_code& error, std::string_view step) {
  return Failure(os_cause_text(error.value()), os_error_text(error)).within(step);
}

}  // namespace vellumark
