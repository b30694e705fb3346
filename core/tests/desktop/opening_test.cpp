/*
 * Checks the three opening rules against FakeOpener, which records each request and returns a
 * preset answer. open_allowed_url lets through only certain link forms, open_local_file only
 * certain absolute document paths, and show_in_file_manager only existing paths. Each case expects
 * one of two results. Either exactly one recorded call carries the text that passed, or there is a
 * refusal made of a fixed prefix plus the input as received and no call at all. A failure set on
 * the opener is passed back unchanged.
 */
#include "desktop/opening.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "desktop/fake_opener.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Call = FakeOpener::Call;

// Refusals append the link as the page sent it, untrimmed, cut to its first 60 characters.
constexpr std::string_view kLinkRefused = "ссылка отклонена (разрешены https, mailto, sms, tel): ";
constexpr std::string_view kFileRefused =
    "файл отклонён (нужен абсолютный путь с разрешённым расширением): ";

struct LinkCase {
  std::string url;                    // as the page sends it
  std::optional<std::string> opened;  // what reaches the desktop; nullopt: refused
};

TEST(OpenAllowedUrl, OpensOnlyTheAllowedFormsAndExactlyTheTextThatPassed) {
  const LinkCase cases[] = {
      {"https://bank.ru/ипотека", "https://bank.ru/ипотека"},
      {"HTTPS://Bank.RU", "HTTPS://Bank.RU"},
      {"https://bank.ru/a b", "https://bank.ru/a b"},  // a blank after the host is no harm
      {"https://bank.ru/@user", "https://bank.ru/@user"},
      {"https://bank.ru?q=1#x", "https://bank.ru?q=1#x"},
      {"  https://bank.ru/ \n", "https://bank.ru/"},
      {"\u00a0mailto:broker@bank.ru\u3000", "mailto:broker@bank.ru"},
      {"MailTo:broker@bank.ru?subject=Заявка", "MailTo:broker@bank.ru?subject=Заявка"},
      {"sms:+79001234567", "sms:+79001234567"},
      {"tel:+7-900-123-45-67", "tel:+7-900-123-45-67"},
      // Each scheme alone, and links that are not of a known scheme.
      {"https://", std::nullopt},
      {"mailto:", std::nullopt},
      {"sms:", std::nullopt},
      {"tel:", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"http://bank.ru", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {" javascript:alert(1) ", std::nullopt},
      {"ftp://bank.ru/form.pdf", std::nullopt},
      {"банк.рф", std::nullopt},
      {"ｈttps://bank.ru", std::nullopt},  // a full-width letter is not the scheme
      // The host part of a web link.
      {"https://user@bank.ru/", std::nullopt},
      {"https://bank.ru\\@evil.example", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://?q", std::nullopt},
      // Characters a mail, message or telephone link may not hold.
      {"mailto:a b@bank.ru", std::nullopt},
      {"mailto:\"a\"@bank.ru", std::nullopt},
      {"mailto:a@bank.ru>", std::nullopt},
      {"sms:'1'", std::nullopt},
      {"tel:<1>", std::nullopt},
      {"tel:1\\2", std::nullopt},
      // Control characters anywhere, C1 included.
      {"https://bank.ru/\x01", std::nullopt},
      {"https://bank.ru/\u0085x", std::nullopt},
      {"mailto:a@b\x7f", std::nullopt},
      // A mail link fills the letter's subject, text and copies, and nothing else: no file of
      // this computer goes along with it.
      {"mailto:?subject=%D0%94%D0%BE%D0%BA&body=%D0%A2%D0%B5%D0%BA%D1%81%D1%82",
       "mailto:?subject=%D0%94%D0%BE%D0%BA&body=%D0%A2%D0%B5%D0%BA%D1%81%D1%82"},
      {"mailto:a@bank.ru?CC=b@bank.ru&Bcc=c@bank.ru&body=",
       "mailto:a@bank.ru?CC=b@bank.ru&Bcc=c@bank.ru&body="},
      {"mailto:a@bank.ru?subject=a%26attach%3D%2Fetc%2Fpasswd",
       "mailto:a@bank.ru?subject=a%26attach%3D%2Fetc%2Fpasswd"},
      {"mailto:?attach=/etc/passwd", std::nullopt},
      {"mailto:a@bank.ru?subject=x&attachment=~/.ssh/id_rsa", std::nullopt},
      {"mailto:a@bank.ru?body=x&%61ttach=/etc/passwd", std::nullopt},
      {"mailto:a@bank.ru?to=b@bank.ru", std::nullopt},
      {"mailto:a@bank.ru?subject=x&&body=y", std::nullopt},
      {"mailto:a@bank.ru?", std::nullopt},
      {"sms:+79001234567?body=Документы", "sms:+79001234567?body=Документы"},
  };
  // Each case gets a fresh opener, so calls() holds only that case's request.
  for (const LinkCase& c : cases) {
    FakeOpener opener;
    Result<void> result = open_allowed_url(opener, c.url);
    if (c.opened) {
      EXPECT_TRUE(result) << c.url << ": " << result.error();
      EXPECT_EQ(opener.calls(), (std::vector<Call>{{"url", *c.opened}})) << c.url;
    } else {
      ASSERT_FALSE(result) << c.url;
      EXPECT_EQ(result.error().text, std::string(kLinkRefused) + c.url) << c.url;
      EXPECT_TRUE(opener.calls().empty()) << c.url;
    }
  }
}

// 70 "ж" take 140 bytes in UTF-8. The expected quote is 60 letters, 120 bytes, so the cut counts
// characters and does not halve a letter.
TEST(OpenAllowedUrl, QuotesTheFirstSixtyCharactersOfARefusedLinkAsReceived) {
  FakeOpener opener;
  std::string cyrillic;
  for (int i = 0; i < 70; ++i) cyrillic += "ж";
  Result<void> result = open_allowed_url(opener, cyrillic);
  ASSERT_FALSE(result);
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "ж";
  EXPECT_EQ(result.error().text, std::string(kLinkRefused) + sixty);
}

// The link passes the rules, so the opener's failure is what comes back, word for word.
TEST(OpenAllowedUrl, PassesTheDesktopsFailureOn) {
  FakeOpener opener;
  opener.answer = fail(std::string(kNoDesktopMessage));
  EXPECT_EQ(open_allowed_url(opener, "tel:+79001234567").error().text, kNoDesktopMessage);
}

TEST(OpenLocalFile, OpensOnlyAbsoluteLocalDocumentsOfTheAllowedTypes) {
  struct Case {
    std::string path;
    bool opens;
  };
  // A path passes only when it starts with a single "/" and has no ".." or backslash. Its last
  // extension must be allowed, in any case, so "a.b.docx" passes while "a.pdf.sh" and
  // "/forms/.pdf" do not. It must also hold no trailing slash, invalid UTF-8 byte, newline or C1
  // character.
  const Case cases[] = {
      {"/home/u/Бланки/анкета.pdf", true},
      {"/forms/A.PDF", true},
      {"/forms/a.b.docx", true},
      {"/forms/scan.JpEg", true},
      {"/forms/.hidden.tif", true},
      {"/forms/table.xls", true},
      {"", false},
      {"forms/a.pdf", false},
      {"a.pdf", false},
      {"./a.pdf", false},
      {"C:\\forms\\a.pdf", false},
      {"//server/share/a.pdf", false},
      {"\\\\server\\share\\a.pdf", false},
      {"/forms/../etc/a.pdf", false},
      {"/forms/..\\a.pdf", false},
      {"/forms/a.exe", false},
      {"/forms/a.pdf.sh", false},
      {"/forms/a.desktop", false},
      {"/forms/a", false},
      {"/forms/.pdf", false},
      {"/forms/a.", false},
      {"/forms/a.pdf/", false},
      {"/forms/a.p\xff", false},
      {"/forms/a.pdf\n", false},
      {"/forms/\u0085a.pdf", false},
  };
  for (const Case& c : cases) {
    FakeOpener opener;
    Result<void> result = open_local_file(opener, c.path);
    if (c.opens) {
      EXPECT_TRUE(result) << c.path << ": " << result.error();
      EXPECT_EQ(opener.calls(), (std::vector<Call>{{"file", c.path}})) << c.path;
    } else {
      ASSERT_FALSE(result) << c.path;
      EXPECT_EQ(result.error().text, std::string(kFileRefused) + c.path) << c.path;
      EXPECT_TRUE(opener.calls().empty()) << c.path;
    }
  }
  // A long path is quoted by its first 60 characters, and a missing file is the desktop's to
  // report.
  FakeOpener opener;
  // "/" + 70 letters + ".exe" is 75 characters; the refusal quotes the first 60.
  const std::string deep = "/" + std::string(70, 'd') + ".exe";
  EXPECT_EQ(open_local_file(opener, deep).error().text,
            std::string(kFileRefused) + deep.substr(0, 60));
  opener.answer = fail(std::string(kNoDesktopMessage));
  // "/nowhere/a.pdf" passes the rules although no such file exists: its existence is left to the
  // desktop, whose failure comes back.
  EXPECT_EQ(open_local_file(opener, "/nowhere/a.pdf").error().text, kNoDesktopMessage);
}

TEST(RevealInExplorer, OpensFoldersAndSelectsEverythingElseWithoutOpeningIt) {
  TempDir temp("reveal");
  const fs::path folder = temp.path() / "Иванов И.П";
  const fs::path file = folder / "run.pdf";
  fs::create_directory(folder);
  test_support::write_file(file, "#!/bin/sh\n");
  // Makes the script executable, to show that even then a file is only selected, never opened or
  // run.
  fs::permissions(file, fs::perms::owner_all);
  fs::create_directory_symlink(folder, temp.path() / "link");

  FakeOpener opener;
  ASSERT_TRUE(show_in_file_manager(opener, folder));
  ASSERT_TRUE(show_in_file_manager(opener, file));
  // A symlink to a folder counts as a folder and is handed over by the link's path, not its
  // target.
  ASSERT_TRUE(show_in_file_manager(opener, temp.path() / "link"));
  EXPECT_EQ(opener.calls(),
            (std::vector<Call>{{"reveal folder", folder.string()},
                               {"reveal item", file.string()},
                               {"reveal folder", (temp.path() / "link").string()}}));

  FakeOpener untouched;
  const fs::path gone = folder / "gone";
  // A missing path is refused before the opener is asked.
  EXPECT_EQ(show_in_file_manager(untouched, gone).error().text, "путь не найден: " + gone.string());
  EXPECT_TRUE(untouched.calls().empty());

  // A desktop that showed nothing says so.
  opener.answer = fail(std::string(kNoDesktopMessage));
  EXPECT_EQ(show_in_file_manager(opener, folder).error().text, kNoDesktopMessage);
}

}  // namespace
}  // namespace vellumark
