#include "storage/clients.h"

#include <algorithm>

#include <fmt/format.h>

namespace vellumark {

namespace {

constexpr std::string_view kNoRows = "Query returned no rows";

constexpr std::string_view kSelectClients =
    "SELECT id, stage, created_at, updated_at, profile_json FROM clients "
    "ORDER BY updated_at DESC, created_at ASC";

constexpr std::string_view kSelectClient =
    "SELECT id, stage, created_at, updated_at, profile_json FROM clients WHERE id = ?1";

constexpr std::string_view kUpsertClient =
    "INSERT INTO clients (id, stage, created_at, updated_at, profile_json)\n"
    "VALUES (?1, ?2, ?3, ?3, ?4)\n"
    "ON CONFLICT(id) DO UPDATE SET\n"
    "stage = excluded.stage,\n"
    "updated_at = excluded.updated_at,\n"
    "profile_json = excluded.profile_json";

// A client from the current row of a statement selecting the five client columns in order.
Result<Client> read_client_row(const Statement& stmt) {
  std::string columns[5];
  for (int i = 0; i < 5; ++i) {
    auto text = stmt.column_text(i);
    if (!text) return fail(text.error());
    columns[i] = std::move(*text);
  }
  return client_from_row(std::move(columns[0]), columns[1], std::move(columns[2]),
                         std::move(columns[3]), columns[4]);
}

Result<Client> select_client(Connection& connection, std::string_view id) {
  auto stmt = connection.prepare(kSelectClient);
  if (!stmt) return fail(stmt.error());
  if (auto ok = stmt->bind_text(1, id); !ok) return fail(ok.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(std::string(kNoRows));
  return read_client_row(*stmt);
}

// "audit-{ts}-{id}", or with "-2", "-3", ... appended when an event already holds that id.
Result<std::string> free_audit_id(Connection& connection, const std::string& base) {
  auto stmt = connection.prepare("SELECT 1 FROM audit_events WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  std::string candidate = base;
  for (int suffix = 2;; ++suffix) {
    if (auto ok = stmt->bind_text(1, candidate); !ok) return fail(ok.error());
    auto taken = stmt->step();
    if (!taken) return fail(taken.error());
    if (!*taken) return candidate;
    stmt->reset();
    candidate = fmt::format("{}-{}", base, suffix);
  }
}

}  // namespace

std::string now_timestamp(const Clock& clock) {
  return std::to_string(std::max<std::int64_t>(0, clock.now_unix_seconds()));
}

Client client_from_row(std::string id, std::string_view stage, std::string created_at,
                       std::string updated_at, std::string_view profile_json) {
  Client client;
  client.id = std::move(id);
  client.stage = stage_from_text(stage).value_or(ClientStage::new_client);
  client.created_at = std::move(created_at);
  client.updated_at = std::move(updated_at);
  Json profile = Json::parse(profile_json, nullptr, /*allow_exceptions=*/false);
  client.profile = profile.is_object() ? std::move(profile) : Json::object();
  return client;
}

Result<std::vector<Client>> select_clients(Connection& connection) {
  auto stmt = connection.prepare(kSelectClients);
  if (!stmt) return fail(stmt.error());
  std::vector<Client> clients;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto client = read_client_row(*stmt);
    if (!client) return fail(client.error());
    clients.push_back(std::move(*client));
  }
  return clients;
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
                                 ClientStage stage, const Json& profile) {
  std::string ts = now_timestamp(clock);
  std::string profile_text = dump_compact(profile);
  auto stmt = connection.prepare(kUpsertClient);
  if (!stmt) return fail(stmt.error());
  for (auto ok : {stmt->bind_text(1, id), stmt->bind_text(2, stage_text(stage)),
                  stmt->bind_text(3, ts), stmt->bind_text(4, profile_text)}) {
    if (!ok) return fail(ok.error());
  }
  if (auto ok = stmt->run(); !ok) return fail(ok.error());
  return select_client(connection, id);
}

Result<Client> update_client_stage(Connection& connection, const Clock& clock,
                                   std::string_view id, ClientStage stage) {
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
  if (connection.changes() != 1) return fail(std::string(kNoRows));

  auto event_id = free_audit_id(connection, fmt::format("audit-{}-{}", ts, id));
  if (!event_id) return fail(event_id.error());
  Json details = Json::object();
  details["stage"] = stage_text(stage);
  auto insert = connection.prepare(
      "INSERT INTO audit_events (id, client_id, action, details, created_at) "
      "VALUES (?1, ?2, 'stage_changed', ?3, ?4)");
  if (!insert) return fail(insert.error());
  for (auto ok : {insert->bind_text(1, *event_id), insert->bind_text(2, id),
                  insert->bind_text(3, dump_compact(details)), insert->bind_text(4, ts)}) {
    if (!ok) return fail(ok.error());
  }
  if (auto ok = insert->run(); !ok) return fail(ok.error());

  auto client = select_client(connection, id);
  if (!client) return client;
  if (auto ok = transaction->commit(); !ok) return fail(ok.error());
  return client;
}

Result<std::vector<AuditEvent>> select_audit_events(Connection& connection,
                                                    std::string_view client_id) {
  // Events of one second keep the order in which they were recorded.
  auto stmt = connection.prepare(
      "SELECT id, client_id, action, details, created_at FROM audit_events "
      "WHERE client_id = ?1 ORDER BY created_at ASC, rowid ASC");
  if (!stmt) return fail(stmt.error());
  if (auto ok = stmt->bind_text(1, client_id); !ok) return fail(ok.error());
  std::vector<AuditEvent> events;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    AuditEvent event;
    auto id = stmt->column_text(0);
    auto owner = stmt->column_optional_text(1);
    auto action = stmt->column_text(2);
    auto details = stmt->column_text(3);
    auto created = stmt->column_text(4);
    for (const auto* failed : {&id, &action, &details, &created}) {
      if (!*failed) return fail(failed->error());
    }
    if (!owner) return fail(owner.error());
    event.id = std::move(*id);
    event.client_id = std::move(*owner);
    event.action = std::move(*action);
    event.details = std::move(*details);
    event.created_at = std::move(*created);
    events.push_back(std::move(event));
  }
  return events;
}

}  // namespace vellumark
