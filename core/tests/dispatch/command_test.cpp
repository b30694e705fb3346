/*
 * Checks the single JSON text the page receives. A value is wrapped as {"ok": value} and a failure
 * is an object with the one key "err". A reply can also be written straight into a text buffer by
 * a body instead of being built from a Json value.
 */
#include "dispatch/command.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace vellumark {
namespace {

// Every reply and failure reaches the page as one JSON text that its bridge parses: the value
// under "ok", the message under "err".
TEST(Reply, IsTheTextThePageParses) {
  // The values cover null, a string that needs escaping, a mixed array, and a nested object whose
  // keys are not in alphabetical order.
  const Json values[] = {nullptr,
                         "текст \"в кавычках\"\n",
                         Json::array({1, "два", nullptr}),
                         {{"b", 1}, {"a", {{"c", true}}}}};
  for (const Json& value : values) {
    Reply reply(value);
    EXPECT_EQ(reply.text(), dump_compact(value));
    // Parsing the envelope and dumping both sides compactly makes the comparison independent of
    // how the envelope text itself is spaced.
    EXPECT_EQ(dump_compact(Json::parse(reply.envelope())), dump_compact({{"ok", value}}));
    EXPECT_EQ(reply.value(), value);
  }
  const std::string messages[] = {"Command x not found", "база «занята»\t\"\\", "bad \xff byte"};
  for (const std::string& message : messages) {
    Json failure = Json::parse(failure_envelope(message));
    ASSERT_EQ(failure.size(), 1u) << message;
    // The expected value goes through Json and back, so the check holds whatever escaping or byte
    // handling the JSON library applies to quotes, tabs or an invalid byte.
    EXPECT_EQ(failure["err"], Json::parse(dump_compact(Json(message)))) << message;
  }
}

TEST(Reply, WrittenByTheBodyGoesOutAsWritten) {
  auto written = Reply::write([](std::string& text) -> Result<void> {
    text.append(R"([{"id":"a"},{"id":"b"}])");
    return {};
  });
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->envelope(), R"({"ok":[{"id":"a"},{"id":"b"}]})");
  EXPECT_EQ(written->text(), R"([{"id":"a"},{"id":"b"}])");
  EXPECT_EQ(std::move(*written).take_envelope(), R"({"ok":[{"id":"a"},{"id":"b"}]})");

  auto failed = Reply::write([](std::string& text) -> Result<void> {
    text.append("[{\"id\":");
    // The body fails after leaving a half-written fragment in the buffer. The result then carries
    // only the failure, so that fragment is not returned as a reply.
    return fail("столбец id: ожидался текст");
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, "столбец id: ожидался текст");
}

}  // namespace
}  // namespace vellumark
