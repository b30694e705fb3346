// The keys of the program's settings (get_setting / set_setting), every one the program stores,
// whichever side reads it. The core names the same keys in core/src/storage/setting_keys.h; the
// core's `shared_facts` test (core/tools/check_shared_facts.cmake) holds the two lists to each
// other, reading the members below by their pattern. So this file holds these keys alone.
export const settingKeys = {
  // The clients folder: set only through its dialog (pickClientsFolder), read by the page.
  clientsFolder: "clients_folder",
  // The printer chosen on the settings page; prints switch to it.
  printer: "printer",
  // The device's id and the support relay's signature of it.
  deviceId: "device_id",
  deviceSig: "device_sig",
  // Addresses that stand in for the maker's own.
  updateManifestUrl: "update_manifest_url",
  bankpackIndexUrl: "bankpack_index_url",
} as const;

/** One key of the program's settings. */
export type SettingKey = (typeof settingKeys)[keyof typeof settingKeys];
