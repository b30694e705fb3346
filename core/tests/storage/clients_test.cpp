/*
 * Tests the client storage functions against a freshly migrated database from the TestApp fixture.
 * They cover list order, insert, upsert, stage changes with their audit events, and how badly
 * formed stored rows read back. Each test opens a connection with open() and writes while the
 * fixture's clock is set or advanced. It then reads the results back either as the client list
 * text parsed into JSON or through select_audit_events. Until a test moves it, the clock reads
 * 1700000000, and timestamps are stored as the decimal text of those unix seconds.
 */
#include "storage/clients.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

#include "base/failure_checks.h"
#include "json/records_json.h"
#include "storage/database.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::TestApp;

class Clients : public ::testing::Test {
 protected:
  // Opens and migrates the fixture's database file; EXPECT rather than ASSERT lets the failure
  // message print while the caller goes on. Each call gives a new connection to the same file.
  Connection open() {
    auto db = open_and_migrate(t.database());
    EXPECT_TRUE(db.has_value()) << db.error();
    return std::move(*db);
  }
  // The list's text on its own.
  static Result<std::string> list_text(Connection& db) {
    std::string text;
    // append_client_list appends to the string it is given; starting from an empty string makes
    // the result the list text alone.
    if (auto ok = append_client_list(db, text); !ok) return fail(ok.error());
    return text;
  }
  // The list text parsed back; an array of client objects.
  static Json listed(Connection& db) {
    auto text = list_text(db);
    EXPECT_TRUE(text.has_value()) << text.error();
    // On failure the test is already marked failed, and an empty array lets callers loop over
    // nothing instead of parsing failed text.
    return text ? Json::parse(*text) : Json::array();
  }
  std::vector<std::string> listed_ids() {
    auto db = open();
    std::vector<std::string> ids;
    // Reads through its own fresh connection, so it shows only what the test's connection has
    // already written to the file.
    for (const Json& c : listed(db)) ids.push_back(c["id"].get<std::string>());
    return ids;
  }
  // Holds the database file and the clock that every test passes to the storage calls.
  TestApp t;
};

// Trace: a changes at 1700000000, while b and c both change and are created at 1700000005. b and c
// tie on both times and keep the order they were inserted in, and a, the oldest change, comes
// last.
TEST_F(Clients, ListIsNewestChangeFirstThenEarliestCreated) {
  auto db = open();
  EXPECT_EQ(list_text(db).value(), "[]");
  t.clock.set_unix_seconds(1700000000);
  ASSERT_TRUE(insert_client(db, t.clock, "a", ClientStage::new_client));
  t.clock.set_unix_seconds(1700000005);
  ASSERT_TRUE(insert_client(db, t.clock, "b", ClientStage::new_client));
  ASSERT_TRUE(insert_client(db, t.clock, "c", ClientStage::documents));
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"b", "c", "a"}));
  t.clock.set_unix_seconds(1700000009);
  // Upserting the existing row moves its updated_at to 1700000009, the newest, so a moves to the
  // front.
  ASSERT_TRUE(upsert_client_row(db, t.clock, "a", ClientStage::deal, "{}"));
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Clients, CreateGivesAnEmptyNewClientAndRefusesATakenId) {
  auto db = open();
  auto created = insert_client(db, t.clock, "client 1", ClientStage::new_client);
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ(created->stage, ClientStage::new_client);
  EXPECT_EQ(created->created_at, "1700000000");
  EXPECT_EQ(created->updated_at, "1700000000");
  EXPECT_EQ(created->profile, "{}");

  t.clock.advance(std::chrono::seconds(10));
  // Same id, ten seconds later and with another stage: the list below still shows stage new and
  // the first updated_at, so the refused insert left the row untouched.
  auto again = insert_client(db, t.clock, "client 1", ClientStage::deal);
  ASSERT_FALSE(again.has_value());
  // tells checks both the Russian cause meant for the broker and SQLite's own words kept for the
  // log.
  EXPECT_TRUE(tells(again.error(), "запись с таким идентификатором уже есть в базе данных",
                    "UNIQUE constraint failed: clients.id"));
  Json stored = listed(db);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["stage"], "new");
  EXPECT_EQ(stored[0]["updated_at"], "1700000000");
}

TEST_F(Clients, UpsertReplacesStageAndProfileButKeepsCreatedAt) {
  auto db = open();
  const std::string first = R"({"name":"Петров","values":{"b":1,"a":2}})";
  auto inserted = upsert_client_row(db, t.clock, "p", ClientStage::documents, first);
  ASSERT_TRUE(inserted.has_value()) << inserted.error();
  EXPECT_EQ(inserted->created_at, inserted->updated_at);
  // The profile text comes back exactly as sent, keys b before a, with no reordering or
  // reformatting.
  EXPECT_EQ(inserted->profile, R"({"name":"Петров","values":{"b":1,"a":2}})");

  t.clock.advance(std::chrono::seconds(60));
  const std::string second = R"({"z":true,"name":"Петров П."})";
  auto updated = upsert_client_row(db, t.clock, "p", ClientStage::approved, second);
  ASSERT_TRUE(updated.has_value());
  // created_at keeps the first insert's second; updated_at is 1700000000 + 60.
  EXPECT_EQ(updated->created_at, "1700000000");
  EXPECT_EQ(updated->updated_at, "1700000060");
  EXPECT_EQ(updated->stage, ClientStage::approved);
  EXPECT_EQ(updated->profile, R"({"z":true,"name":"Петров П."})");
  // An upsert records no event.
  EXPECT_TRUE(select_audit_events(db, "p")->empty());
}

TEST_F(Clients, StoredValuesThatAreNotUsableReadAsDefaults) {
  auto db = open();
  // A non-object profile is stored as sent and read back as an empty object.
  ASSERT_TRUE(upsert_client_row(db, t.clock, "arr", ClientStage::new_client, "[1,2]"));
  // Checked in SQL because the list would show this profile as {} and hide what was stored.
  EXPECT_EQ(db.query_int("SELECT profile_json = '[1,2]' FROM clients WHERE id = 'arr'").value(), 1);
  // Raw SQL literals, quotes included, written past the storage functions so that their checks are
  // skipped.
  const std::pair<const char*, const char*> rows[] = {
      {"'Deal'", "'{\"a\":1}'"},  // stage outside the six (case matters)
      {"''", "'not json'"},
      {"'deal'", "'42'"},
  };
  int n = 0;
  for (const auto& [stage, profile] : rows) {
    ASSERT_TRUE(
        db.exec(fmt::format("INSERT INTO clients (id, stage, created_at, updated_at, "
                            "profile_json) VALUES ('r{}', {}, '1', '1', {})",
                            n++, stage, profile)));
  }
  std::map<std::string, Json> by_id;
  for (const Json& c : listed(db)) by_id[c["id"].get<std::string>()] = c;
  // Four rows: the upserted arr plus the three written by hand.
  ASSERT_EQ(by_id.size(), 4u);
  EXPECT_EQ(by_id["arr"]["profile"], Json::object());
  // 'Deal' differs from deal only by case and still reads as new, while its object profile is
  // kept.
  EXPECT_EQ(by_id["r0"]["stage"], "new");
  EXPECT_EQ(dump_compact(by_id["r0"]["profile"]), R"({"a":1})");
  EXPECT_EQ(by_id["r1"]["stage"], "new");
  EXPECT_EQ(by_id["r1"]["profile"], Json::object());
  // A known stage is kept even when its profile, 42, is not an object.
  EXPECT_EQ(by_id["r2"]["stage"], "deal");
  EXPECT_EQ(by_id["r2"]["profile"], Json::object());
}

TEST_F(Clients, ListTextIsTheTextOfTheClientsTheRowsReadAs) {
  // Stored texts as another program or an old version may have left them.
  using namespace std::string_literals;
  const struct {
    std::string id, stage, profile;
  } rows[] = {
      {"клиент-1", "documents", R"({"name":"Иванов Иван","values":{"b":1,"a":[true,null,1.5]}})"},
      {"ctl\x01\t\"\\\x7f", "deal", R"({"note":"строка\u0001\n\"кавычки\""})"},
      {"unknown-stage", "Deal", R"({"a":1})"},
      {"array", "new", "[1,2]"},
      {"number", "approved", "42"},
      {"null", "new", "null"},
      {"empty", "new", ""},
      {"broken", "submitted", R"({"a":)"},
      {"two-values", "new", R"({"a":1}{"b":2})"},
      {"bad-utf8-inside", "new", "{\"a\":\"\xff\"}"},
      {"raw-control-inside", "new", "{\"a\":\"x\x01\"}"},
      {"lone-surrogate", "new", R"({"a":"\ud800"})"},
      {"loose-but-valid", "pack_ready", " {\n \"b\" : 2 ,\t\"a\" : \"\\u0416\" , \"b\" : 3 }\r\n"},
      {"byte-order-mark", "new", "\xEF\xBB\xBF{\"a\":1}"},
      {"nul-after-object", "new", "{\"a\":1}\0{\"junk\""s},
      {"bad-utf8-id-\xfe", "deal", "{}"},
  };
  auto db = open();
  auto insert = db.prepare(
      "INSERT INTO clients (id, stage, created_at, updated_at, profile_json) "
      "VALUES (?1, ?2, '1', ?3, ?4)");
  ASSERT_TRUE(insert.has_value()) << insert.error();
  std::vector<Client> expected;
  int n = 0;
  for (const auto& row : rows) {
    // Later rows are updated earlier, so the list keeps the table's order.
    std::string updated = std::to_string(1700000100 - n++);
    // The statement must be reset before new values are bound for the next row.
    insert->reset();
    for (auto ok : {insert->bind_text(1, row.id), insert->bind_text(2, row.stage),
                    insert->bind_text(3, updated), insert->bind_text(4, row.profile)}) {
      ASSERT_TRUE(ok) << ok.error();
    }
    ASSERT_TRUE(insert->run()) << row.id;
    // The expected client is built from the same texts, the way a stored row is read.
    expected.push_back(client_from_row(row.id, row.stage, "1", updated, row.profile));
  }
  auto text = list_text(db);
  ASSERT_TRUE(text.has_value()) << text.error();
  // What the page used to receive: the values built from the rows, written out.
  const std::string before = dump_compact(to_json(expected));
  Json listed = Json::parse(*text);
  ASSERT_EQ(listed.size(), std::size(rows));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // Compared row by row so that a failure names the row's id.
    EXPECT_EQ(dump_compact(listed[i]), dump_compact(Json::parse(before)[i])) << rows[i].id;
  }
  EXPECT_EQ(listed, Json::parse(before));
  // Only the loose but valid profile stands in the list as it was stored; with it written
  // compactly, the text is the former one byte for byte.
  const std::string& loose = rows[12].profile;
  std::string compacted = *text;
  // The search only works because the list holds that profile's stored text verbatim.
  std::size_t at = compacted.find(loose);
  ASSERT_NE(at, std::string::npos);
  compacted.replace(at, loose.size(), dump_compact(Json::parse(loose)));
  EXPECT_EQ(compacted, before);
}

TEST_F(Clients, AColumnOfAnotherTypeFailsTheList) {
  auto db = open();
  // X'35' stores a BLOB in a text column; the error names the column and the type found.
  ASSERT_TRUE(
      db.exec("INSERT INTO clients (id, stage, created_at, updated_at) "
              "VALUES ('x', 'new', X'35', '1')"));
  auto text = list_text(db);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().text, "столбец created_at (№ 2): ожидался текст, в базе BLOB");
}

TEST_F(Clients, StageChangeRecordsOneEventWithTheSameTimeStamp) {
  auto db = open();
  ASSERT_TRUE(insert_client(db, t.clock, "c", ClientStage::new_client));
  t.clock.advance(std::chrono::seconds(30));
  auto changed = update_client_stage(db, t.clock, "c", ClientStage::approved);
  ASSERT_TRUE(changed.has_value()) << changed.error();
  EXPECT_EQ(changed->stage, ClientStage::approved);
  EXPECT_EQ(changed->updated_at, "1700000030");
  auto events = select_audit_events(db, "c");
  ASSERT_EQ(events->size(), 1u);
  const AuditEvent& e = events->front();
  // Event id trace: "audit-", the change's second 1700000030, "-", then the client id.
  EXPECT_EQ(e.id, "audit-1700000030-c");
  EXPECT_EQ(e.client_id, std::optional<std::string>("c"));
  EXPECT_EQ(e.action, "stage_changed");
  EXPECT_EQ(e.details, R"({"stage":"approved"})");
  EXPECT_EQ(e.created_at, changed->updated_at);
  // Events are selected per client, so another id sees none.
  EXPECT_TRUE(select_audit_events(db, "other")->empty());
}

TEST_F(Clients, ChangesWithinOneSecondKeepEveryEvent) {
  auto db = open();
  ASSERT_TRUE(insert_client(db, t.clock, "c", ClientStage::new_client));
  // The clock never moves here, so all three changes share second 1700000000.
  for (auto stage : {ClientStage::documents, ClientStage::pack_ready, ClientStage::documents}) {
    auto changed = update_client_stage(db, t.clock, "c", stage);
    ASSERT_TRUE(changed.has_value()) << changed.error();
  }
  auto events = select_audit_events(db, "c");
  ASSERT_EQ(events->size(), 3u);
  EXPECT_EQ((*events)[0].id, "audit-1700000000-c");
  // The second and third events of the same second take -2 and -3 suffixes, so no event is lost.
  EXPECT_EQ((*events)[1].id, "audit-1700000000-c-2");
  EXPECT_EQ((*events)[2].id, "audit-1700000000-c-3");
  EXPECT_EQ((*events)[1].details, R"({"stage":"pack_ready"})");
  EXPECT_EQ((*events)[2].details, R"({"stage":"documents"})");
}

TEST_F(Clients, AFailedStageChangeWritesNothing) {
  auto db = open();
  auto missing = update_client_stage(db, t.clock, "ghost", ClientStage::deal);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(tells(missing.error(),
                    "такой записи нет в базе данных — обновите страницу и повторите",
                    "Query returned no rows"));
  // A change to a missing client fails before any event is written.
  EXPECT_EQ(db.query_int("SELECT count(*) FROM audit_events").value(), 0);

  // When the event cannot be recorded, the stage does not move either. Here the file refuses a
  // second event of the same second.
  ASSERT_TRUE(insert_client(db, t.clock, "c", ClientStage::new_client));
  // The unique index on created_at, together with an event already at 1700000005, makes the next
  // event of that second fail.
  ASSERT_TRUE(
      db.exec("CREATE UNIQUE INDEX one_event_a_second ON audit_events (created_at);"
              "INSERT INTO audit_events (id, client_id, action, created_at) "
              "VALUES ('earlier', 'c', 'note', '1700000005')"));
  // The clock now reads 1700000005, the second already taken.
  t.clock.advance(std::chrono::seconds(5));
  auto refused = update_client_stage(db, t.clock, "c", ClientStage::deal);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(tells(refused.error(), "запись с таким идентификатором уже есть в базе данных",
                    "UNIQUE constraint failed: audit_events.created_at"));
  Json stored = listed(db);
  // Stage and updated_at stay as they were, so the stage change and its event fail together.
  EXPECT_EQ(stored[0]["stage"], "new");
  EXPECT_EQ(stored[0]["updated_at"], "1700000000");
}

}  // namespace
}  // namespace vellumark
