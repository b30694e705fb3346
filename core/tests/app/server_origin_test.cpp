/*
 * Tests server_origin, which picks the origin the program talks to. A test build asks the given
 * lookup for the test-server variable once and takes a set, non-empty value; an unset or empty one
 * falls back to the built-in origin. A release build never calls the lookup. A value that is not
 * an https loopback origin with a decimal port is refused, and the error quotes it in a fixed
 * sentence.
 */
#include "app/server_origin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vellumark {
namespace {

constexpr std::string_view kBuilt = "https://maker.example";

// An environment of at most the one variable, counting how often it is read.
struct OneVariable {
  // Unset when empty; the lookup answers only for kTestServerVariable.
  std::optional<std::string> value;
  int reads = 0;
  EnvLookup lookup() {
    // The lambda keeps `this`, so the OneVariable must outlive every lookup it hands out.
    return [this](std::string_view name) -> std::optional<std::string> {
      ++reads;
      return name == kTestServerVariable ? value : std::nullopt;
    };
  }
};

TEST(ServerOrigin, ATestBuildTakesItsTestsLoopbackServerAndAReleaseBuildNeverLooks) {
  OneVariable env{"https://127.0.0.1:40123"};
  EXPECT_EQ(server_origin(true, env.lookup(), kBuilt), "https://127.0.0.1:40123");
  EXPECT_EQ(env.reads, 1);
  EXPECT_EQ(server_origin(false, env.lookup(), kBuilt), std::string(kBuilt));
  // Still one read: the release build returned the built origin without touching the environment.
  EXPECT_EQ(env.reads, 1);

  // Both unset and empty fall back to the built origin.
  for (std::optional<std::string> unset :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    env.value = unset;
    EXPECT_EQ(server_origin(true, env.lookup(), kBuilt), std::string(kBuilt));
  }
  env.value = "https://localhost:8";
  EXPECT_EQ(server_origin(true, env.lookup(), kBuilt), "https://localhost:8");
}

TEST(ServerOrigin, AnythingButALoopbackHttpsOriginWithItsPortIsRefusedByName) {
  // The value lands in the page's security policy and its addresses: nothing else passes.
  for (const char* value :
       {"http://127.0.0.1:40123", "https://127.0.0.1", "https://127.0.0.1:", "https://127.0.0.1:0",
        "https://127.0.0.1:040123", "https://127.0.0.1:65536", "https://127.0.0.1:40123/",
        "https://127.0.0.1:40123 https://evil.example", "https://127.0.0.1:40123; script-src *",
        "https://10.0.0.1:40123", "https://127.0.0.1.evil.example:40123", "https://[::1]:40123",
        "HTTPS://127.0.0.1:40123", "https://127.0.0.1:+80"}) {
    OneVariable env{value};
    Result<std::string> origin = server_origin(true, env.lookup(), kBuilt);
    ASSERT_FALSE(origin) << value;
    // The value is quoted between double quotes and followed by the expected form.
    EXPECT_EQ(origin.error().text, std::string("VELLUMARK_TEST_SERVER=\"") + value +
                                       "\" is no loopback https origin with a port "
                                       "(https://127.0.0.1:<port>)");
  }
}

}  // namespace
}  // namespace vellumark
