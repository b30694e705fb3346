/*
 * Checks that read_bridge_message turns one JSON text into a CommandRequest holding the command
 * name and its arguments, keeping members in the order written. Nesting is limited to 512 levels,
 * counting the message object. Inputs far past that depth, or very wide or large ones, must each
 * get an answer, whether parsed or refused. Refusals give "invalid bridge message: " with a reason
 * and the byte offset where reading stopped.
 */
#include "dispatch/bridge_message.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure_checks.h"
#include "base/repeated_text.h"
#include "json/json.h"

namespace vellumark {
namespace {

using test_support::repeat;

// A request whose "args" nest `levels` deep below the message object: arrays, or objects.
std::string nested_arrays(std::size_t levels) {
  // For levels = 2 this gives {"cmd":"get_app_info","args":[[]]}; counting the message object, the
  // text is levels + 1 deep.
  return R"({"cmd":"get_app_info","args":)" + repeat("[", levels) + repeat("]", levels) + "}";
}
std::string nested_objects(std::size_t levels) {
  // For levels = 2: {"cmd":"get_app_info","args":{"a":{"a":1}}}.
  return R"({"cmd":"get_app_info","args":)" + repeat(R"({"a":)", levels) + "1" +
         repeat("}", levels) + "}";
}

// A profile of `members` keys, none in sorted order, as the argument object of upsert_client.
std::string wide_args(std::size_t members) {
  // Keys are written from m<members> down to m1, each with value i % 10. For members = 3 the
  // profile is {"m3":3,"m2":2,"m1":1}, so sorted and written order differ.
  std::string text = R"({"input":{"id":"c1","stage":"new","profile":{)";
  for (std::size_t i = members; i > 0; --i) {
    text += "\"m" + std::to_string(i) + "\":" + std::to_string(i % 10);
    if (i > 1) text += ',';
  }
  return text + "}}}";
}

const std::string kTooDeep = "invalid bridge message: nested deeper than 512 levels";

TEST(BridgeMessage, ReadsTheCommandAndItsArgumentsInTheOrderWritten) {
  const std::string args =
      R"({"input":{"stage":"new","id":"c1","profile":{"z":1,"a":[2,{"y":0,"b":null}],"m":"3"}}})";
  Result<CommandRequest> request =
      read_bridge_message(R"({"cmd":"upsert_client","args":)" + args + "}");
  ASSERT_TRUE(request.has_value()) << request.error();
  EXPECT_EQ(request->name, "upsert_client");
  ASSERT_TRUE(request->payload.has_value());
  // The payload dumps back to the exact text, so "stage" stays before "id" and "z" before "a"
  // instead of being sorted.
  EXPECT_EQ(dump_compact(*request->payload), args);

  // A command without arguments gets an empty object; "cmd" may stand after "args".
  request = read_bridge_message(R"({"args":{"x":1},"cmd":"get_app_info"})");
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(dump_compact(*request->payload), R"({"x":1})");
  request = read_bridge_message(R"({"cmd":"get_app_info"})");
  ASSERT_TRUE(request.has_value());
  // With no "args" the payload is an empty object.
  EXPECT_EQ(dump_compact(*request->payload), "{}");
}

TEST(BridgeMessage, DeepWideAndHugeMessagesAreEachAnswered) {
  struct Case {
    const char* what;
    std::string text;
    std::string refusal;  // empty when the message is read
  };
  // nested_arrays(511) is 512 levels with the message object and is read, while 512 is one too
  // many. Brackets inside strings do not count. In "\"[[\\" the escaped backslash must not be
  // taken as escaping the closing quote. Openings that never close are refused for depth before
  // reaching the end. The text of 64 MiB is 64u << 20 = 67,108,864 bytes.
  const Case cases[] = {
      // The message object is the first level.
      {"arrays at the limit", nested_arrays(511), ""},
      {"arrays one past the limit", nested_arrays(512), kTooDeep},
      {"objects at the limit", nested_objects(511), ""},
      {"objects one past the limit", nested_objects(512), kTooDeep},
      {"arrays 100,000 deep", nested_arrays(100'000), kTooDeep},
      {"objects 100,000 deep", nested_objects(100'000), kTooDeep},
      {"100,000 openings that never close", R"({"cmd":"x","args":)" + repeat("[{\"a\":", 100'000),
       kTooDeep},
      {"brackets inside strings", R"({"cmd":"x","args":{"t":")" + repeat("[{", 100'000) + "\"}}",
       ""},
      {"escaped quotes before brackets", R"({"cmd":"x","args":{"t":"\"[[\\"}})", ""},
      {"a profile of 100,000 members",
       R"({"cmd":"upsert_client","args":)" + wide_args(100'000) + "}", ""},
      {"a profile of 1,000,000 members",
       R"({"cmd":"upsert_client","args":)" + wide_args(1'000'000) + "}", ""},
      {"a text of 64 MiB", R"({"cmd":"x","args":{"t":")" + std::string(64u << 20, 'a') + "\"}}",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<CommandRequest> request = read_bridge_message(c.text);
    if (c.refusal.empty()) {
      ASSERT_TRUE(request.has_value()) << request.error();
      ASSERT_TRUE(request->payload.has_value());
    } else {
      ASSERT_FALSE(request.has_value());
      EXPECT_EQ(request.error().text, c.refusal);
    }
  }
}

TEST(BridgeMessage, AWideProfileKeepsItsMemberOrder) {
  Result<CommandRequest> request =
      read_bridge_message(R"({"cmd":"upsert_client","args":)" + wide_args(1'000'000) + "}");
  ASSERT_TRUE(request.has_value()) << request.error();
  const Json& profile = (*request->payload)["input"]["profile"];
  // In the 1,000,000-member profile, the first key is m1000000 and the last is m1, as written.
  // m123457 holds 123457 % 10 = 7.
  ASSERT_EQ(profile.size(), 1'000'000u);
  EXPECT_EQ(profile.begin().key(), "m1000000");
  EXPECT_EQ(std::prev(profile.end()).key(), "m1");
  EXPECT_EQ(profile.at("m123457"), 7);
}

TEST(BridgeMessage, RefusesWhatIsNotARequestWithTheReasonAndTheByte) {
  // The offset is where reading stopped. In {"cmd":1} the value 1 sits at byte 7, so the error
  // names byte 8. In "{}" the missing field is noticed at the end, byte 2.
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at byte 0"},
      {"   ", "EOF while parsing a value at byte 3"},
      {"{", "EOF while parsing an object at byte 1"},
      {"nonsense", "expected ident at byte 2"},
      {"[]", "invalid type: sequence, expected a request object at byte 1"},
      {" \"get_app_info\"",
       "invalid type: string \"get_app_info\", expected a request object at byte 2"},
      {R"({"cmd":1})", "invalid type: integer `1`, expected a string at byte 8"},
      {R"({"cmd":null,"args":{}})", "invalid type: null, expected a string at byte 8"},
      {R"({"args":{}})", "missing field `cmd` at byte 11"},
      {"{}", "missing field `cmd` at byte 2"},
      {R"({"cmd":"x","args":{})", "EOF while parsing an object at byte 20"},
      {R"({"cmd":"x"} trailing)", "trailing characters at byte 13"},
      {R"({"cmd":"x","args":{"t":"a)"
       "\n"
       R"("}})",
       "control character (\\u0000-\\u001F) found while parsing a string at byte 26"},
  };
  for (const auto& [text, reason] : cases) {
    Result<CommandRequest> request = read_bridge_message(text);
    ASSERT_FALSE(request.has_value()) << text;
    // Every reason is reported behind the same prefix.
    EXPECT_EQ(request.error().text, "invalid bridge message: " + reason) << text;
  }
}

}  // namespace
}  // namespace vellumark
