#include "storage/clients.h"

#include <fmt/format.h>

#include <array>
#include <new>

#include "json/json_check.h"
#include "json/records_json.h"

namespace vellumark {

namespace {

// The list order: most recently updated first, then earliest created.
constexpr std::string_view kClientOrder =
    "SELECT rowid FROM clients ORDER BY updated_at DESC, created_at ASC";

constexpr std::string_view kSelectClientByRow =
    "SELECT id, stage, created_at, updated_at, profile_json FROM clients WHERE rowid = ?1";

constexpr std::string_view kSelectClient =
    "SELECT id, stage, created_at, updated_at, profile_json FROM clients WHERE id = ?1";

constexpr std::string_view kUpsertClient =
    "INSERT INTO clients (id, stage, created_at, updated_at, profile_json)\n"
    "VALUES (?1, ?2, ?3, ?3, ?4)\n"
    "ON CONFLICT(id) DO UPDATE SET\n"
    "stage = excluded.stage,\n"
    "updated_at = excluded.updated_at,\n"
    "profile_json = excluded.profile_json";

// The five column texts of the current row of a statement selecting the client columns in
// order (id, stage, created_at, updated_at, profile_json), where SQLite keeps them: valid until
// the statement moves on.
using ClientRowTexts = std::array<std::string_view, 5>;

Result<ClientRowTexts> row_texts(const Statement& stmt) {
  ClientRowTexts texts;
  for (int i = 0; i < 5; ++i) {
    auto text = stmt.column_text_view(i);
    if (!text) return fail(text.error());
    texts[i] = *text;
  }
  return texts;
}

// A client from the current row of a statement selecting the five client columns in order.
Result<Client> read_client_row(const Statement& stmt) {
  auto texts = row_texts(stmt);
  if (!texts) return fail(texts.error());
  const auto& [id, stage, created_at, updated_at, profile] = *texts;
  return client_from_row(std::string(id), stage, std::string(created_at), std::string(updated_at),
                         profile);
}

// The rowids of every client in list order. The order is found on the small sort keys alone and
// the rows are then read one by one: sorting whole rows would push every card's text through
// SQLite's sorter.
Result<std::vector<std::int64_t>> client_order(Connection& connection) {
  auto stmt = connection.prepare(kClientOrder);
  if (!stmt) return fail(stmt.error());
  std::vector<std::int64_t> order;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return order;
    order.push_back(stmt->column_int(0));
  }
}

// Room for the list of `rows` clients: no list is longer than the stored data it is read from
// plus each row's keys and escapes. The room is only reserved; memory that the list does not
// fill is never touched, so it costs nothing.
void reserve_list_room(Connection& connection, std::string& out, std::size_t rows) {
  auto pages = connection.query_int("PRAGMA page_count");
  auto page_size = connection.query_int("PRAGMA page_size");
  if (!pages || !page_size) return;
  const auto stored = static_cast<std::size_t>(*pages) * static_cast<std::size_t>(*page_size);
  try {
    out.reserve(out.size() + stored + rows * 128 + 2);
  } catch (const std::bad_alloc&) {
    // Not even that much address space: the text grows as it is written instead.
  }
}

// The profile text the list shows for a stored one, by the rule of client_from_row. The JSON
// library reads it and the reply holds the value written again, since only the library builds
// values; the list first lets a text that can stand in the reply as it is pass unread
// (json/json_check.h, which builds nothing).
std::string profile_reply_text(std::string_view stored) {
  Json profile = Json::parse(stored, nullptr, /*allow_exceptions=*/false);
  return profile.is_object() ? dump_compact(profile) : "{}";
}

Result<Client> select_client(Connection& connection, std::string_view id) {
  auto stmt = connection.prepare(kSelectClient);
  if (!stmt) return fail(stmt.error());
  if (auto ok = stmt->bind_text(1, id); !ok) return fail(ok.error());
  if (auto row = stmt->step_to_row(); !row) return fail(row.error());
  return read_client_row(*stmt);
}

// Records the event `action` of client `id` at the time stamp `ts`, with `details` as its JSON
// text, under the id "audit-{ts}-{id}", or the first free "-2", "-3", ... after it. An unknown
// client fails on the foreign key.
Result<void> insert_audit_event(Connection& connection, std::string_view ts, std::string_view id,
                                std::string_view action, const Json& details) {
  auto event_id = first_free_id(connection, "SELECT 1 FROM audit_events WHERE id = ?1",
                                fmt::format("audit-{}-{}", ts, id));
  if (!event_id) return fail(event_id.error());
  auto insert = connection.prepare(
      "INSERT INTO audit_events (id, client_id, action, details, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert) return fail(insert.error());
  for (auto ok :
       {insert->bind_text(1, *event_id), insert->bind_text(2, id), insert->bind_text(3, action),
        insert->bind_text(4, dump_compact(details)), insert->bind_text(5, ts)}) {
    if (!ok) return fail(ok.error());
  }
  return insert->run();
}

}  // namespace

Client client_from_row(std::string id, std::string_view stage, std::string created_at,
                       std::string updated_at, std::string_view profile_json) {
  Client client;
  client.id = std::move(id);
  client.stage = stage_from_text(stage).value_or(ClientStage::new_client);
  client.created_at = std::move(created_at);
  client.updated_at = std::move(updated_at);
  client.profile = profile_reply_text(profile_json);
  return client;
}

Result<void> append_client_list(Connection& connection, std::string& out) {
  // One read transaction keeps the order and the rows on the same snapshot.
  auto transaction = Transaction::begin(connection, "BEGIN DEFERRED");
  if (!transaction) return fail(transaction.error());
  auto order = client_order(connection);
  if (!order) return fail(order.error());
  reserve_list_room(connection, out, order->size());
  auto stmt = connection.prepare(kSelectClientByRow);
  if (!stmt) return fail(stmt.error());
  out.push_back('[');
  for (std::size_t i = 0; i < order->size(); ++i) {
    stmt->reset();
    if (auto ok = stmt->bind_int(1, (*order)[i]); !ok) return fail(ok.error());
    if (auto row = stmt->step_to_row(); !row) return fail(row.error());
    auto texts = row_texts(*stmt);
    if (!texts) return fail(texts.error());
    const auto& [id, stage, created_at, updated_at, profile] = *texts;
    if (i > 0) out.push_back(',');
    const ClientStage known = stage_from_text(stage).value_or(ClientStage::new_client);
    if (is_json_object_text(profile)) {
      append_client_text(out, id, known, created_at, updated_at, profile);
    } else {
      append_client_text(out, id, known, created_at, updated_at, profile_reply_text(profile));
    }
  }
  out.push_back(']');
  return transaction->commit();
}

Result<Client> insert_client(Connection& connection, const Clock& clock, std::string_view id,
                             ClientStage stage) {
  std::string ts = now_timestamp(clock);
  auto stmt = connection.prepare(
      "INSERT INTO clients (id, stage, created_at, updated_at, profile_json) "
      "VALUES (?1, ?2, ?3, ?3, ?4)");
  if (!stmt) return fail(stmt.error());
  for (auto ok : {stmt->bind_text(1, id), stmt->bind_text(2, stage_text(stage)),
                  stmt->bind_text(3, ts), stmt->bind_text(4, "{}")}) {
    if (!ok) return fail(ok.error());
  }
  if (auto ok = stmt->run(); !ok) return fail(ok.error());
  Client client;
  client.id = std::string(id);
  client.stage = stage;
  client.created_at = ts;
  client.updated_at = ts;
  return client;
}

Result<Client> upsert_client_row(Connection& connection, const Clock& clock, std::string_view id,
                                 ClientStage stage, std::string_view profile_text) {
  std::string ts = now_timestamp(clock);
  auto stmt = connection.prepare(kUpsertClient);
  if (!stmt) return fail(stmt.error());
  for (auto ok : {stmt->bind_text(1, id), stmt->bind_text(2, stage_text(stage)),
                  stmt->bind_text(3, ts), stmt->bind_text(4, profile_text)}) {
    if (!ok) return fail(ok.error());
  }
  if (auto ok = stmt->run(); !ok) return fail(ok.error());
  return select_client(connection, id);
}

Result<Client> update_client_stage(Connection& connection, const Clock& clock, std::string_view id,
                                   ClientStage stage) {
  std::string ts = now_timestamp(clock);
  // The stage and its event stand or fall together.
  auto transaction = Transaction::begin(connection, "BEGIN IMMEDIATE");
  if (!transaction) return fail(transaction.error());

  auto update = connection.prepare("UPDATE clients SET stage = ?1, updated_at = ?2 WHERE id = ?3");
  if (!update) return fail(update.error());
  for (auto ok : {update->bind_text(1, stage_text(stage)), update->bind_text(2, ts),
                  update->bind_text(3, id)}) {
    if (!ok) return fail(ok.error());
  }
  if (auto ok = update->run(); !ok) return fail(ok.error());
  if (connection.changes() != 1) return fail(no_rows_failure());

  Json details = Json::object();
  details["stage"] = stage_text(stage);
  if (auto ok = insert_audit_event(connection, ts, id, "stage_changed", details); !ok)
    return fail(ok.error());

  auto client = select_client(connection, id);
  if (!client) return client;
  if (auto ok = transaction->commit(); !ok) return fail(ok.error());
  return client;
}

Result<void> record_client_folder(Connection& connection, const Clock& clock, std::string_view id,
                                  std::string_view path) {
  Json details = Json::object();
  details[std::string(kClientFolderPathKey)] = std::string(path);
  return insert_audit_event(connection, now_timestamp(clock), id, kClientFolderMadeAction, details);
}

Result<std::vector<AuditEvent>> select_audit_events(Connection& connection,
                                                    std::string_view client_id) {
  // Events of one second keep the order in which they were recorded.
  auto stmt = connection.prepare(
      "SELECT id, client_id, action, details, created_at FROM audit_events "
      "WHERE client_id = ?1 ORDER BY created_at ASC, rowid ASC");
  if (!stmt) return fail(stmt.error());
  if (auto ok = stmt->bind_text(1, client_id); !ok) return fail(ok.error());
  return stmt->collect([](const Statement& row) -> Result<AuditEvent> {
    auto id = row.column_text(0);
    auto owner = row.column_optional_text(1);
    auto action = row.column_text(2);
    auto details = row.column_text(3);
    auto created = row.column_text(4);
    for (const auto* failed : {&id, &action, &details, &created}) {
      if (!*failed) return fail(failed->error());
    }
    if (!owner) return fail(owner.error());
    return AuditEvent{std::move(*id), std::move(*owner), std::move(*action), std::move(*details),
                      std::move(*created)};
  });
}

}  // namespace vellumark
