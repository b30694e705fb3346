#pragma once
// What the broker reads when an import's stored copy is no longer in the store, or the store's
// name for it no longer leads to it: the tests of the store and of the import command hold the
// program to the same words.

#include <string>

namespace vellumark::test_support {

inline const std::string kNotKept = ", документ не сохранён: ";
inline const std::string kFolderGone =
    "папка документов клиента пропала во время импорта" + kNotKept;
inline const std::string kCopyGone =
    "копия документа пропала из папки клиента во время импорта" + kNotKept;
inline const std::string kClientMoved =
    "папку документов клиента переместили или заменили во время импорта" + kNotKept;
inline const std::string kStoreMoved =
    "папка документов пропала или сменилась во время импорта (диск с документами отключён или "
    "папку переместили)" +
    kNotKept;
// The cause when another file stands at the copy's name.
inline const std::string kAnotherFile = "под именем копии теперь лежит другой файл";

}  // namespace vellumark::test_support
