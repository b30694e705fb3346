/*
 * Tests the generate_client_pdf command, run through a CommandRunner over a TestApp. A good
 * request writes a PDF at outputs/<client>/blank-<bank>.pdf and replies with that path. A repeat
 * request for the same client and bank overwrites the file. Bad requests are refused with exact
 * messages before the data folder is ever made. A filesystem failure while writing becomes the
 * command's own error.
 */
#include "commands/form_commands.h"

#include <gtest/gtest.h>

#include "base/failure_checks.h"
#include "commands/command_runner.h"
#include "formwriter/pdf_checks.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::pdf_text;
using test_support::TestApp;

// Fixes bank_name and form_note so each test varies only the ids and sections; the first test then
// expects both texts in the PDF.
Json request(std::string client_id, std::string bank_id, Json sections) {
  return {{"input",
           {{"client_id", std::move(client_id)},
            {"bank_id", std::move(bank_id)},
            {"bank_name", "ТКБ"},
            {"form_note", "редакция: 11.11"},
            {"sections", std::move(sections)}}}};
}

const Json kSections =
    Json::array({{{"title", "Сведения о заявителе"},
                  {"rows", Json::array({{{"label", "ФИО"}, {"value", "Лебедев Павел"}}})}}});

class GenerateClientPdf : public ::testing::Test {
 protected:
  fs::path outputs() const { return t.data() / "outputs"; }

  TestApp t;
  CommandRunner runner{t.app};
};

TEST_F(GenerateClientPdf, WritesTheFormUnderTheClientsOutputsFolderAndRepliesItsPath) {
  const Result<Json> reply = runner.call("generate_client_pdf", request("c-1", "tkb-2", kSections));
  ASSERT_TRUE(reply) << reply.error();
  const fs::path path = outputs() / "c-1" / "blank-tkb-2.pdf";
  EXPECT_EQ(*reply, Json(path.string()));
  // The PDF text must show the bank, the note, a heading that the request never supplied, the
  // section title upper-cased, then the row's label and value, in that order.
  EXPECT_TRUE(
      test_support::in_order(pdf_text(path), {"ТКБ", "редакция: 11.11", "Анкета заёмщика",
                                              "СВЕДЕНИЯ О ЗАЯВИТЕЛЕ", "ФИО", "Лебедев Павел"}))
      << pdf_text(path);

  // A second form for the same client and bank replaces the first; a section without rows is a
  // section all the same.
  const Json no_rows = Json::array({{{"title", "Пустой раздел"}, {"rows", Json::array()}}});
  ASSERT_TRUE(runner.call("generate_client_pdf", request("c-1", "tkb-2", no_rows)));
  const std::string text = pdf_text(path);
  EXPECT_NE(text.find("ПУСТОЙ РАЗДЕЛ"), std::string::npos) << text;
  // The earlier row's value being gone shows the second call rewrote the file rather than adding
  // to it.
  EXPECT_EQ(text.find("Лебедев"), std::string::npos) << text;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(outputs() / "c-1")) {
    names.push_back(entry.path().filename().string());
  }
  // Exactly one entry in the client's folder means no leftover or second file after the rewrite.
  EXPECT_EQ(names, std::vector<std::string>{"blank-tkb-2.pdf"});
}

TEST_F(GenerateClientPdf, RefusesABadRequestBeforeItWritesAnything) {
  const std::string bank_message = "bank_id обязателен (ascii-идентификатор банка)";
  const struct {
    const char* what;
    Json payload;
    std::string message;
  } cases[] = {
      {"a client id with a slash", request("../x", "tkb", kSections),
       "идентификатор: только буквы/цифры/_/-"},
      {"the client id is checked first", request("", "", Json::array()),
       "идентификатор: длина 1..64"},
      {"an empty bank id", request("c", "", kSections), bank_message},
      {"an underscore", request("c", "tkb_2", kSections), bank_message},
      {"a leading space", request("c", " tkb", kSections), bank_message},
      {"a Cyrillic letter", request("c", "ткб", kSections), bank_message},
      {"a dot", request("c", "..", kSections), bank_message},
      {"no sections", request("c", "tkb", Json::array()), "бланк без разделов не печатается"},
      {"a row without a value",
       request("c", "tkb",
               Json::array({{{"title", "T"}, {"rows", Json::array({{{"label", "L"}}})}}})),
       "invalid args `input` for command `generate_client_pdf`: missing field `value`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<Json> reply = runner.call("generate_client_pdf", c.payload);
    ASSERT_FALSE(reply) << dump_compact(*reply);
    EXPECT_EQ(reply.error().text, c.message);
    // t.data() must still not exist after each refusal, so validation runs before any folder is
    // created.
    EXPECT_FALSE(fs::exists(t.data())) << "the data folder was made";
  }
}

TEST_F(GenerateClientPdf, AWriterFailureIsTheCommandsFailure) {
  // A file where the client's folder should be.
  fs::create_directories(outputs());
  // A regular file at outputs/c-1 makes creating the client's folder fail with ENOTDIR, which the
  // reply must carry as its system cause.
  test_support::write_file(outputs() / "c-1", "not a folder");
  const Result<Json> reply = runner.call("generate_client_pdf", request("c-1", "tkb", kSections));
  ASSERT_FALSE(reply);
  EXPECT_TRUE(tells_system_cause(reply.error(), "", ENOTDIR));
}

}  // namespace
}  // namespace vellumark
