#pragma once
// The keys of the settings file (storage/settings.h), every one the program stores, whichever side
// reads it. The page names the same keys in app/src/lib/bridge/settingKeys.ts; the `shared_facts`
// test (core/tools/check_shared_facts.cmake) holds the two lists to each other and every key here
// to the page-message fuzzer's dictionary (core/fuzz/bridge_message.dict), reading the constants
// of this file by their pattern. So this file holds these constants alone.

#include <array>
#include <string_view>

namespace vellumark::setting_key {

// The clients folder, in canonical form: set only through its dialog (pick_clients_folder), which
// set_setting refuses to stand in for.
inline constexpr std::string_view clients_folder = "clients_folder";
// The printer chosen on the settings page; prints switch to it.
inline constexpr std::string_view printer = "printer";
// The device's id and the support relay's signature of it (the page's alone).
inline constexpr std::string_view device_id = "device_id";
inline constexpr std::string_view device_sig = "device_sig";
// Addresses that stand in for the maker's own (the page's alone; it hands them to the commands).
inline constexpr std::string_view update_manifest_url = "update_manifest_url";
inline constexpr std::string_view bankpack_index_url = "bankpack_index_url";

// Every key.
inline constexpr std::array all = {clients_folder,      printer,           device_id, device_sig,
                                   update_manifest_url, bankpack_index_url};

// True for a key that only its own dialog sets, so set_setting refuses it.
constexpr bool set_by_dialog_only(std::string_view key) { return key == clients_folder; }

}  // namespace vellumark::setting_key
