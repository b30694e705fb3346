#pragma once
// The commands of the bank packs: reading the pack cache, opening a bank's original form and
// bringing the cache up to date with the maker's shelf.

#include <string>
#include <string_view>

#include "dispatch/command.h"

namespace vellumark {

// The shelf index address used when the settings name none: on the maker's server at
// `server_origin`.
std::string default_shelf_index_url(std::string_view server_origin);

// `load_bankpacks` {}: every verified pack file of <data>/bankpacks as a LoadedPack, in path
// order; a missing cache gives []. Rejected files are written to the standard error stream as
// one "[bankpack] пропущено неподписанных/битых пакетов: [...]" line and left out.
Result<Reply> load_bankpacks_command(AppContext& app, const CommandArgs& args);

// `open_bankpack_original` {bankId}: opens the bank's cached original form with the desktop's
// handler and replies with its path.
Result<Reply> open_bankpack_original_command(AppContext& app, const CommandArgs& args);

// `sync_bankpacks` {known, indexUrl}: one shelf synchronisation (a task); replies with the
// SyncedPack list of the packs written. Failed original forms go to the standard error stream.
Result<Reply> sync_bankpacks_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
