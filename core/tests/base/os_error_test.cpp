#include "base/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "base/failure_checks.h"

namespace vellumark {
namespace {

TEST(OsErrorText, NamesTheSystemMessageAndItsCodeAlikeForBothForms) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(std::error_code(ENOENT, std::generic_category())), os_error_text(ENOENT));
}

// What the broker reads for the system's errors: the cause and what to do, in Russian, by the
// error's class; errors of one class read alike.
TEST(OsCauseText, TellsTheBrokerTheCauseAndWhatToDoInRussian) {
  const struct {
    std::initializer_list<int> errors;  // one class
    const char* text;
  } classes[] = {
      {{ENOENT},
       "такого файла или папки нет — возможно, их переименовали, переместили или удалили"},
      {{EACCES, EPERM},
       "нет прав доступа — разрешите доступ своей учётной записи или выберите другое место"},
      {{EROFS}, "диск или папка открыты только для чтения — выберите место, куда можно записывать"},
      {{ENOSPC, EDQUOT}, "на диске не осталось места — освободите место и повторите"},
      {{EIO},
       "диск не смог прочитать или записать данные — проверьте диск (или флешку) и повторите"},
      {{ENOTDIR}, "в пути на месте папки оказался файл — проверьте путь"},
      {{EISDIR}, "на месте файла оказалась папка — укажите файл"},
      {{ELOOP},
       "на этом месте символическая ссылка — программа не переходит по ссылкам, укажите сам файл "
       "или папку"},
      {{EMFILE, ENFILE}, "открыто слишком много файлов — закройте лишние программы и повторите"},
      {{EBUSY, ETXTBSY}, "файл занят другой программой — закройте её и повторите"},
      {{ESTALE, ENOTCONN, ETIMEDOUT, EHOSTUNREACH},
       "сетевой диск или служба недоступны — проверьте подключение и повторите"},
      {{EPROTO},
       "сбой операционной системы (код 71) — повторите; если не пройдёт, напишите в «Поддержку»"},
  };
  for (const auto& c : classes) {
    for (int error : c.errors) {
      SCOPED_TRACE(os_error_text(error));
      EXPECT_EQ(os_cause_text(error), c.text);
    }
  }
  // Every error a file step can meet has words of its own, and none of them is English.
  std::set<std::string> texts;
  for (int error :
       {ENOENT, ENOTDIR, EISDIR, EACCES, EROFS, ENOSPC, EIO,    EEXIST,  ELOOP,  ENAMETOOLONG,
        EMFILE, ENOMEM,  EBUSY,  EFBIG,  EXDEV, EINVAL, ENODEV, ENOEXEC, EAGAIN, ESTALE}) {
    SCOPED_TRACE(os_error_text(error));
    const std::string text = os_cause_text(error);
    EXPECT_TRUE(texts.insert(text).second) << text << " names another error too";
    EXPECT_EQ(english_words(text), std::vector<std::string>{});
    EXPECT_EQ(text.find("os error"), std::string::npos);
  }
}

TEST(OsFailure, KeepsTheStepAndTheSystemsWordsForTheLog) {
  const Failure failure = os_failure(EROFS, "create folder /media/disk/Иванов");
  EXPECT_EQ(failure.text, os_cause_text(EROFS));
  EXPECT_EQ(failure.trail, "create folder /media/disk/Иванов: Read-only file system (os error 30)");
  EXPECT_EQ(os_failure(std::error_code(ENOENT, std::generic_category()), "").trail,
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vellumark
