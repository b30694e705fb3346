#include "storage/clients.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "base/parallel_for.h"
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

// The five column texts of one stored client, as they are in the database.
struct ClientRowText {
  std::string id;
  std::string stage;
  std::string created_at;
  std::string updated_at;
  std::string profile;
};

// The texts of the current row of a statement selecting the five client columns in order.
Result<ClientRowText> read_row_text(const Statement& stmt) {
  ClientRowText row;
  std::string* columns[] = {&row.id, &row.stage, &row.created_at, &row.updated_at, &row.profile};
  for (int i = 0; i < 5; ++i) {
    auto text = stmt.column_text(i);
    if (!text) return fail(text.error());
    *columns[i] = std::move(*text);
  }
  return row;
}

// A client from the current row of a statement selecting the five client columns in order.
Result<Client> read_client_row(const Statement& stmt) {
  auto row = read_row_text(stmt);
  if (!row) return fail(row.error());
  return client_from_row(std::move(row->id), row->stage, std::move(row->created_at),
                         std::move(row->updated_at), row->profile);
}

// Every client row in list order, read in one transaction.
Result<std::vector<ClientRowText>> select_client_rows(Connection& connection) {
  // The order is found on the small sort keys alone and the rows are then read one by one:
  // sorting whole rows would push every card's text through SQLite's sorter. One read
  // transaction keeps both steps on the same snapshot.
  auto transaction = Transaction::begin(connection, "BEGIN DEFERRED");
  if (!transaction) return fail(transaction.error());
  std::vector<std::int64_t> order;
  {
    auto stmt = connection.prepare(kClientOrder);
    if (!stmt) return fail(stmt.error());
    for (;;) {
      auto row = stmt->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      order.push_back(stmt->column_int(0));
    }
  }
  auto stmt = connection.prepare(kSelectClientByRow);
  if (!stmt) return fail(stmt.error());
  std::vector<ClientRowText> rows;
  rows.reserve(order.size());
  for (std::int64_t rowid : order) {
    stmt->reset();
    if (auto ok = stmt->bind_int(1, rowid); !ok) return fail(ok.error());
    if (auto row = stmt->step_to_row(); !row) return fail(row.error());
    auto text = read_row_text(*stmt);
    if (!text) return fail(text.error());
    rows.push_back(std::move(*text));
  }
  if (auto ok = transaction->commit(); !ok) return fail(ok.error());
  return rows;
}

// Whether a stored profile text can stand in a reply as it is: one JSON object, valid UTF-8
// throughout, checked without building the value. The checker skips a leading byte-order mark
// and stops at a NUL byte, where the page's JSON.parse would fail; such texts take the slow road.
bool profile_text_is_plain_object(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || text[first] != '{') return false;
  if (text.find('\0') != std::string_view::npos) return false;
  return Json::accept(text);
}

// The profile text the list shows for a stored one, by the rule of client_from_row.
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

}  // namespace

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

Result<std::string> client_list_text(Connection& connection) {
  auto rows = select_client_rows(connection);
  if (!rows) return fail(rows.error());
  // Checking the stored profiles is the bulk of the work, so it is spread over the cores; the
  // few that cannot be spliced as they are get their replacement text here as well.
  std::vector<std::optional<std::string>> replacements(rows->size());
  parallel_for(rows->size(), 256, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const std::string& profile = (*rows)[i].profile;
      if (!profile_text_is_plain_object(profile)) replacements[i] = profile_reply_text(profile);
    }
  });
  std::size_t size = 2;
  for (const ClientRowText& row : *rows) size += row.profile.size() + row.id.size() + 96;
  std::string text;
  text.reserve(size);
  text.push_back('[');
  for (std::size_t i = 0; i < rows->size(); ++i) {
    ClientRowText& row = (*rows)[i];
    if (i > 0) text.push_back(',');
    ClientStage stage = stage_from_text(row.stage).value_or(ClientStage::new_client);
    append_client_text(text, row.id, stage, row.created_at, row.updated_at,
                       replacements[i] ? *replacements[i] : row.profile);
    std::string().swap(row.profile);  // the reply is as large again; give the copy back early
  }
  text.push_back(']');
  return text;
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
  if (connection.changes() != 1) return fail(std::string(kNoRowsMessage));

  auto event_id = first_free_id(connection, "SELECT 1 FROM audit_events WHERE id = ?1",
                                fmt::format("audit-{}-{}", ts, id));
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
