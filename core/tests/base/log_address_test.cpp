#include "base/log_address.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumark {
namespace {

TEST(LogAddress, KeepsWhereTheRequestWentAndNothingOfWhoOrWhat) {
  const struct {
    std::string url;
    std::string shown;
  } cases[] = {
      {"https://vellumark.example/promo/update-manifest.json",
       "https://vellumark.example/promo/update-manifest.json"},
      {"https://anna:secret@vellumark.example:8443/promo/index.signed.json",
       "https://vellumark.example:8443/promo/index.signed.json"},
      {"https://anna@vellumark.example/promo/", "https://vellumark.example/promo/"},
      // A query or a fragment may name the client.
      {"https://host.example/m.json?client=Петрова&phone=79120001122#Анна",
       "https://host.example/m.json"},
      {"https://host.example#Петрова", "https://host.example"},
      {"https://host.example?Петрова@x", "https://host.example"},
      // A password typed with a "/" or an "@" in it goes whole.
      {"https://anna:se/cr@et@host.example/x", "https://host.example/x"},
      // The blanks the HTTP client drops around an address.
      {" \thttps://anna:pw@host.example/x?q=1 \n", "https://host.example/x"},
      // No authority: whatever follows the scheme may name someone.
      {"mailto:petrova@example.ru?body=паспорт", "mailto:…"},
      {"data:text/calendar,Петрова", "data:…"},
      // No scheme at all.
      {"Петрова Анна 4512 654321", "…"},
      {"host.example/x?y", "…"},
      {"", "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(address_for_log(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace vellumark
