#pragma once
// Clients and their audit events in the database. Each operation runs on a connection from
// open_storage(); failures carry SQLite's message (an absent row: "Query returned no rows").

#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "model/records.h"
#include "storage/connection.h"

namespace vellumark {

// A Client from the five column texts. An unknown stage text reads as new; a profile text that
// is not a JSON object reads as an empty object. Never fails.
Client client_from_row(std::string id, std::string_view stage, std::string created_at,
                       std::string updated_at, std::string_view profile_json);

// Appends the JSON array of every client to `out`, most recently updated first (equal updates:
// earlier created first): the text of to_json() of the clients client_from_row() makes of the
// rows, with each stored profile that is already one valid JSON object spliced in as it is. The
// rows are read straight into `out`, which is first given room for the whole list. On failure
// `out` may hold part of the list.
Result<void> append_client_list(Connection& connection, std::string& out);

// Inserts a new client with an empty profile. An existing id fails with SQLite's uniqueness
// message and writes nothing.
Result<Client> insert_client(Connection& connection, const Clock& clock, std::string_view id,
                             ClientStage stage);

// Inserts the client or replaces stage, updated_at and profile of the existing one (created_at
// stays), then reads it back. `profile_text`, the compact JSON text of any value, is stored as
// it is.
Result<Client> upsert_client_row(Connection& connection, const Clock& clock, std::string_view id,
                                 ClientStage stage, std::string_view profile_text);

// Moves the client to `stage` and records a "stage_changed" audit event, both in one
// transaction. When the event id "audit-{ts}-{id}" is taken (two changes in one second), "-2",
// "-3", ... is appended. An unknown client fails with "Query returned no rows", writing nothing.
Result<Client> update_client_stage(Connection& connection, const Clock& clock, std::string_view id,
                                   ClientStage stage);

// The action of the audit event that records the folder made for a client, and the member of its
// details that holds the folder's path. The page reads them too
// (app/src/lib/clients/clientFolderLink.ts), which the `shared_facts` test holds to these.
inline constexpr std::string_view kClientFolderMadeAction = "client_folder_created";
inline constexpr std::string_view kClientFolderPathKey = "path";

// Records that the folder `path` was made for client `id`: an audit event of
// kClientFolderMadeAction whose details hold the path under kClientFolderPathKey, with an id as
// update_client_stage() gives its events. The card links its folder only once the page hears of
// it, and a program stopped in between would leave the folder unlinked for good: the card looks
// here for it when it opens. An unknown client fails on the foreign key, writing nothing.
Result<void> record_client_folder(Connection& connection, const Clock& clock, std::string_view id,
                                  std::string_view path);

// The client's audit events, oldest first.
Result<std::vector<AuditEvent>> select_audit_events(Connection& connection,
                                                    std::string_view client_id);

}  // namespace vellumark
