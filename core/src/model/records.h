#pragma once
// The records exchanged with the page: the plain values the core works with. Their JSON forms
// (fixed key order, readers with exact fault texts) live in json/records_json.h; nothing here
// needs the JSON library, so any area can name a client.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// The stage of a client's deal, in board order.
enum class ClientStage { new_client, documents, pack_ready, submitted, approved, deal };

// The stage's stored and sent text ("new", "documents", ...).
std::string_view stage_text(ClientStage stage);
// Exact match of one of the six texts; nullopt for anything else (the empty text included).
std::optional<ClientStage> stage_from_text(std::string_view text);

struct Client {
  std::string id;  // the client's identifier
  ClientStage stage = ClientStage::new_client;
  std::string created_at;      // whole Unix seconds in decimal
  std::string updated_at;      // whole Unix seconds in decimal
  std::string profile = "{}";  // the card as the page keeps it: compact JSON text of an object
};

// An imported document as its row in the database holds it. A document lives twice: as this row,
// and as an entry of the client card's list of documents (`CardDocument` in the interface's
// clients/clientCard.ts), which the page writes into the card's profile from the import's reply.
// The row is the truth about the stored copy: where it lies, its digest, its kind, the name of the
// file imported and what the recognition made of it; only an import writes it. The card's entry is
// the truth about the document on the card: the name shown, whose document it is, the values taken
// from it and the note; its copies of the id, the path and the text are those of the import's
// reply and are never brought up to date, so where they differ the row is right. A finished row
// that no entry names (the program ended between the import's reply and the card's save) is put
// on the card when the card next opens; a card never drops a document.
struct Document {
  std::string id;
  std::string client_id;
  std::string document_type;  // "pdf" or "image"
  std::string file_path;      // full path of the stored copy
  std::string file_hash;      // lower-case hex SHA-256
  std::string ocr_status;     // "pending", "done", "empty", "failed", "unavailable"
  std::optional<std::string> expires_at;
  std::string ocr_text;
  // The name of the file imported (as picked, dropped or found in the client's folder); empty
  // for documents stored before names were kept.
  std::string source_name;
};

struct AuditEvent {
  std::string id;
  std::optional<std::string> client_id;
  std::string action;      // e.g. "stage_changed"
  std::string details;     // JSON text
  std::string created_at;  // whole Unix seconds in decimal
};

// One card value found in a recognised text.
struct ExtractedField {
  std::string field_id;  // the field catalogue's id, e.g. "passport_series"
  std::string value;     // the value as found
};

struct ImportResult {
  Document document;
  std::vector<ExtractedField> extracted;  // in the order found; each field id at most once
  std::string ocr_engine;
  std::string ocr_message;
  // The name, in the client's documents folder, of the picture that shows the document (the
  // stored copy of a PNG or JPEG, the first-page picture of a PDF); empty when there is none.
  std::string preview_file;
};

struct AppInfo {
  std::string name;
  std::string version;
  std::string platform;
};

struct StorageStatus {
  std::string database_path;
  std::int32_t schema_version = 0;
};

struct FileToken {
  std::string name;   // the file's name, for display
  std::string token;  // 64 lower-case hex characters
};

struct PrinterInfo {
  std::string name;
  bool is_default = false;
};

struct UpdateManifest {
  std::string version;
  std::string url;
  std::string sha256;
  std::string signature;
  std::string released_at;  // empty when the manifest gave none
  std::string notes;        // empty when the manifest gave none
};

struct CreateClientInput {
  std::string id;
  std::optional<ClientStage> stage;
};

struct UpsertClientInput {
  std::string id;
  ClientStage stage = ClientStage::new_client;
  std::string profile;  // the compact JSON text of the value the page sent (any JSON value)
};

struct ChangeStageInput {
  std::string client_id;
  ClientStage stage = ClientStage::new_client;
};

struct ImportAndOcrInput {
  std::string client_id;
  std::string source_token;
  std::optional<std::string> document_id;
};

struct RestoreDatabaseInput {
  std::string source_token;
};

struct BlankRowInput {
  std::string label;
  std::string value;
};

struct BlankSectionInput {
  std::string title;
  std::vector<BlankRowInput> rows;
};

struct GenerateClientPdfInput {
  std::string client_id;
  std::string bank_id;
  std::string bank_name;
  std::string form_note;
  std::vector<BlankSectionInput> sections;
};

// The signed container of every file of the bank-pack shelf and of every cached pack file.
struct SignedPackEnvelope {
  std::string sha256;     // expected SHA-256 of the UTF-8 bytes of `payload`
  std::string signature;  // signature of those bytes
  std::string payload;    // the signed JSON text, carried as a string
};

// One bank's entry in the shelf's index.
struct ShelfEntry {
  std::string bank_id;                  // the bank
  std::string version;                  // version of the bank's pack on the shelf
  std::string file;                     // shelf-relative name of the pack's envelope
  std::optional<std::string> original;  // shelf-relative name of the original form's envelope
};

// The payload of the shelf's index envelope.
struct ShelfIndex {
  std::string schema;             // format tag; empty when absent
  std::vector<ShelfEntry> packs;  // in the order of the text
};

// One entry of the `load_bankpacks` reply.
struct LoadedPack {
  std::string path;                     // path of the cached envelope file, as displayed
  std::string payload;                  // the pack text carried by the verified file
  std::string sha256;                   // the envelope's `sha256` as stored
  std::optional<std::string> original;  // path of the cached original form, if any
};

// One entry of the `sync_bankpacks` reply.
struct SyncedPack {
  std::string bank_id;                 // the shelf entry's bank
  std::string version;                 // the shelf entry's version
  std::optional<std::string> edition;  // the pack's top-level "edition" text, if any
};

}  // namespace vellumark
