#include "base/log_names.h"

#include <gtest/gtest.h>

#include <string>

#include "base/log_line.h"

namespace vellumark {
namespace {

// A broker's folders: the clients folder, the data folder with its document store inside, and a
// folder chosen for the export.
const LogFolders kFolders{
    {"/home/anna/Клиенты", "/home/anna/.local/share/vm/documents", "/home/anna/Экспорт"},
    {"/home/anna/.local/share/vm"}};

std::string shown(const std::string& line) { return without_private_names(line, kFolders); }

TEST(LogNames, AMarkedNameShowsOnlyAsFarAsAFolderThatNamesNoClient) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"/home/anna/Клиенты/Петрова Анна Сергеевна/паспорт 4512 654321.jpg", "/home/anna/Клиенты/…"},
      {"/home/anna/Клиенты/Петрова Анна Сергеевна", "/home/anna/Клиенты/…"},
      {"/home/anna/Клиенты", "/home/anna/Клиенты"},  // the folder itself names no one
      {"/home/anna/Клиенты/./Петрова/", "/home/anna/Клиенты/…"},
      // The deepest known folder decides: the document store lies in the data folder.
      {"/home/anna/.local/share/vm/documents/c-1/doc-1.jpg",
       "/home/anna/.local/share/vm/documents/…"},
      {"/home/anna/.local/share/vm/settings.json.tmp",
       "/home/anna/.local/share/vm/settings.json.tmp"},
      {"/home/anna/Экспорт/Клиенты_Петрова/анкета.html", "/home/anna/Экспорт/…"},
      // A name of a folder begins with the known one's but is another folder.
      {"/home/anna/Клиенты Петровой/скан.jpg", "…"},
      // A file chosen anywhere, a name relative to a folder, a link: nothing of them.
      {"/home/anna/Загрузки/паспорт 4512 654321.jpg", "…"},
      {"Клиенты_Петрова", "…"},
      {"mailto:petrova@example.ru?body=паспорт 4512 654321", "…"},
      {"", "…"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown("open " + private_name(c.name) + ": No such file or directory (os error 2)"),
              "open " + c.shown + ": No such file or directory (os error 2)")
        << c.name;
  }
  // Without known folders nothing marked shows.
  EXPECT_EQ(without_private_names("read " + private_name("/home/anna/.local/share/vm/x"), {}),
            "read …");
}

// What a name stands for also stands unmarked in the line: in the text the page reads, in what a
// program said. The whole name and each hidden part go wherever they stand; the rest stays.
TEST(LogNames, TheHiddenPartsOfANameGoEverywhereInTheLine) {
  const std::string path = "/home/anna/Клиенты/Петрова Анна Сергеевна/паспорт 4512 654321.jpg";
  EXPECT_EQ(shown("look at " + private_name(path) +
                  ": Permission denied (os error 13) — the page reads: путь не найден: " + path +
                  "; the viewer said: cannot read 'паспорт 4512 654321.jpg' in Петрова Анна "
                  "Сергеевна/"),
            "look at /home/anna/Клиенты/…: Permission denied (os error 13) — the page reads: путь "
            "не найден: /home/anna/Клиенты/…; the viewer said: cannot read '…' in …/");
  // A name relative to a chosen folder is hidden in the page's text too.
  EXPECT_EQ(shown("open folder " + private_name("Клиенты_Петрова") +
                  ": No such file or directory (os error 2) — the page reads: папка не найдена: "
                  "Клиенты_Петрова"),
            "open folder …: No such file or directory (os error 2) — the page reads: папка не "
            "найдена: …");
  // A one-character name is hidden only within its path: the line's other digits stay.
  EXPECT_EQ(shown("create " + private_name("/home/anna/Клиенты/2/скан.jpg") +
                  ": Read-only file system (os error 30)"),
            "create /home/anna/Клиенты/…: Read-only file system (os error 30)");
}

TEST(LogNames, MarksInsideANameOrLeftOpenRevealNothing) {
  // A file name carrying the marks themselves cannot end its mark early.
  EXPECT_EQ(shown("open " + private_name("/tmp/a\x0F Петрова \x0E b") + " done"), "open … done");
  // A mark never closed hides the rest of the line; a close without an open is dropped.
  EXPECT_EQ(shown("open \x0E/tmp/Петрова: gone"), "open …");
  EXPECT_EQ(shown("Command a\x0F b not found"), "Command a b not found");
}

TEST(LogNames, ANamingFailureTellsTheBrokerTheNameAndTheLogNothingOfIt) {
  const Failure failure = naming("папка клиента не найдена: ", "/home/anna/Клиенты/Петрова");
  EXPECT_EQ(failure.text, "папка клиента не найдена: /home/anna/Клиенты/Петрова");
  EXPECT_EQ(as_log_line(failure.trail, kFolders), "папка клиента не найдена: /home/anna/Клиенты/…");
}

// A line's head is the program's own words. A hidden name whose last part is a piece of the
// program's name or of the command (a link the page's text cut short ends anywhere) is hidden
// wherever else it stands, but never cuts into the head a reader looks for.
TEST(LogNames, AHiddenNameNeverCutsTheLinesHead) {
  ::testing::internal::CaptureStderr();
  write_log_line("vellumark: open_external_url refused: ",
                 "refuse " + private_name("mailto:a@b.ru?attach=/tmp/velluma") + " and " +
                     private_name("https://bank.example/open_ex") +
                     " — the page reads: /tmp/velluma, open_ex",
                 kFolders);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vellumark: open_external_url refused: refuse … and … — the page reads: /tmp/…, …\n");
}

}  // namespace
}  // namespace vellumark
