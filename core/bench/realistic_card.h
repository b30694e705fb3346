#pragma once
// A client card as the page keeps it, for the benchmarks: the members the client store writes,
// about 8 KB as compact text, mostly Cyrillic like a real broker's cards.

#include <fmt/format.h>

#include <cstddef>
#include <stdexcept>

#include "base/clock.h"
#include "json/json.h"
#include "storage/clients.h"
#include "storage/connection.h"

namespace vellumark {

// A card as the page keeps it, with the members the client store writes; about 8 KB as text.
inline Json realistic_profile(int n) {
  Json values = Json::object();
  const char* samples[] = {"Иванов Иван Иванович",
                           "45 06 123456",
                           "ГУ МВД России по г. Москве",
                           "12.03.1985",
                           "г. Москва, ул. Профсоюзная, д. 104, кв. 17",
                           "ООО «Ромашка»",
                           "Ведущий инженер",
                           "185000",
                           "7701234567"};
  for (int f = 0; f < 125; ++f) {
    values[fmt::format("field_{:03}", f)] = fmt::format("{} {}", samples[(n + f) % 9], f);
  }
  Json history = Json::array();
  for (int h = 0; h < 12; ++h) {
    history.push_back({{"ts", 1700000000000 + n * 1000 + h},
                       {"text", fmt::format("Стадия изменена на «Документы» ({})", h)}});
  }
  Json docs = Json::array();
  for (int d = 0; d < 4; ++d) {
    docs.push_back({{"id", fmt::format("doc-doc-{}", 1700000000000 + n * 10 + d)},
                    {"name", fmt::format("паспорт-{}.pdf", d)},
                    {"status", "done"}});
  }
  Json profile = {
      {"name", fmt::format("Клиент {} Петрович", n)},
      {"phone", "+7 (916) 123-45-67"},
      {"object", "Квартира, вторичный рынок"},
      {"updated", "12.05.2025"},
      {"updatedTs", 1747000000000 + n},
      {"docs", docs},
      {"bankStates", {{"sber", "ready"}, {"vtb", "missing"}, {"alfa", "sent"}}},
      {"missing", {"field_003", "field_017", "field_044"}},
      {"values", values},
      {"instances", {{{"role", "coborrower"}, {"values", {{"field_001", "Иванова Мария"}}}}}},
      {"folderLink", fmt::format("/home/broker/Клиенты/Клиент {}", n)},
      {"history", history},
      {"reminders", {{{"date", "2025-06-01"}, {"note", "Позвонить по оценке"}, {"done", false}}}},
  };
  return profile;
}

// Saves `count` realistic cards "client-00000"... in one transaction, the stages in turn, and
// gives the bytes of their profiles as compact text. Throws on a failure.
inline std::size_t seed_realistic_clients(Connection& db, const Clock& clock, int count) {
  std::size_t bytes = 0;
  if (!db.exec("BEGIN")) throw std::runtime_error("begin");
  for (int n = 0; n < count; ++n) {
    const std::string profile = dump_compact(realistic_profile(n));
    bytes += profile.size();
    auto stored = upsert_client_row(db, clock, fmt::format("client-{:05}", n),
                                    static_cast<ClientStage>(n % 6), profile);
    if (!stored) throw std::runtime_error(stored.error().trail);
  }
  if (!db.exec("COMMIT")) throw std::runtime_error("commit");
  return bytes;
}

}  // namespace vellumark
