// Fuzz target: the readers of command arguments. The input is read as the bridge reads a message
// (nesting limit, then the ordered JSON reader) and the value is handed to every record reader as
// the record argument, to the stage and known-versions readers, and, as the whole argument
// object, to the plain text readers. A refusal must be the argument rejection with a readable
// reason; a manifest that is read must be written back to the same record.

#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "dispatch/bridge_message.h"
#include "json/nesting.h"
#include "json/records_json.h"

namespace vellumark {
namespace {

[[noreturn]] void stop(const std::string& why) {
  fprintf(stderr, "command_records_fuzzer: %s\n", why.c_str());
  abort();
}

constexpr std::string_view kCommand = "fuzzed_command";

// A refusal is the rejection of the named argument, readable text after its prefix.
void check_refusal(std::string_view key, const std::string& message) {
  std::string prefix =
      "invalid args `" + std::string(key) + "` for command `" + std::string(kCommand) + "`: ";
  if (!message.starts_with(prefix) || message.size() == prefix.size()) {
    stop("refusal of `" + std::string(key) + "` is no argument rejection: " + message);
  }
  if (!is_valid_utf8(message)) stop("refusal is no UTF-8 text: " + repair_utf8(message));
}

template <class Record>
void read_as(const CommandArgs& args, std::string_view key = "input") {
  Result<Record> read = read_input<Record>(args, key);
  if (!read) check_refusal(key, read.error().text);
}

void check_manifest_round_trip(const CommandArgs& args) {
  Result<UpdateManifest> read = read_input<UpdateManifest>(args, "manifest");
  if (!read) {
    check_refusal("manifest", read.error().text);
    return;
  }
  Result<UpdateManifest> again = read_record<UpdateManifest>(to_json(*read));
  if (!again || dump_compact(to_json(*again)) != dump_compact(to_json(*read))) {
    stop("a manifest written back reads differently");
  }
}

template <class T>
void check_text_outcome(std::string_view key, const Result<T>& read) {
  if (!read) check_refusal(key, read.error().text);
}

}  // namespace
}  // namespace vellumark

using namespace vellumark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // What the bridge would refuse before any reader sees it is of no interest here.
  if (!nesting_within(text, kMaxMessageDepth)) return -1;
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return -1;

  // The value as a record argument.
  std::optional<Json> as_record = Json{{"input", value}, {"manifest", value}, {"known", value}};
  CommandArgs record_args(kCommand, as_record);
  read_as<CreateClientInput>(record_args);
  read_as<UpsertClientInput>(record_args);
  read_as<ChangeStageInput>(record_args);
  read_as<ImportAndOcrInput>(record_args);
  read_as<RestoreDatabaseInput>(record_args);
  read_as<GenerateClientPdfInput>(record_args);
  check_manifest_round_trip(record_args);
  check_text_outcome("known", read_known_versions(record_args));
  Result<ClientStage> stage = read_stage(value);
  if (!stage && !is_valid_utf8(stage.error().text)) stop("stage refusal is no UTF-8 text");

  // The value as the whole argument object.
  std::optional<Json> as_payload = std::move(value);
  CommandArgs payload_args(kCommand, as_payload);
  check_text_outcome("key", payload_args.text("key"));
  check_text_outcome("targetToken", payload_args.optional_text("targetToken"));
  read_as<RestoreDatabaseInput>(payload_args);
  return 0;
}
