import { afterEach, describe, expect, it } from "vitest";

import * as api from "./commandApi";
import { BRIDGE_NAME } from "./bridge";
import { installFakeBridge, removeFakeBridge } from "@/test/fakeBridge";

afterEach(removeFakeBridge);

const manifest: api.UpdateManifest = {
  version: "0.2.11",
  url: "https://example.invalid/setup.exe",
  sha256: "ab",
  signature: "cd",
  released_at: "",
  notes: "",
};
const pdfInput: api.GenerateClientPdfInput = {
  client_id: "c1",
  bank_id: "vtb",
  bank_name: "ВТБ",
  form_note: "",
  sections: [{ title: "Заёмщик", rows: [{ label: "ФИО", value: "Лебедев" }] }],
};

// wrapper call, command name, argument object that must reach the core
const wrappers: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ["getAppInfo", () => api.getAppInfo(), "get_app_info", {}],
  ["initializeStorage", () => api.initializeStorage(), "initialize_storage", {}],
  ["getStorageState", () => api.getStorageState(), "get_storage_state", {}],
  [
    "upsertClient",
    () => api.upsertClient("c1", "documents", { name: "Лебедев" }),
    "upsert_client",
    { input: { id: "c1", stage: "documents", profile: { name: "Лебедев" } } },
  ],
  ["listClients", () => api.listClients(), "list_clients", {}],
  [
    "changeClientStage",
    () => api.changeClientStage("c1", "deal"),
    "change_client_stage",
    { input: { client_id: "c1", stage: "deal" } },
  ],
  [
    "importAndOcr",
    () => api.importAndOcr("c1", "t".repeat(64)),
    "import_and_ocr",
    { input: { client_id: "c1", source_token: "t".repeat(64), document_id: null } },
  ],
  ["listDocuments", () => api.listDocuments("c1"), "list_documents", { clientId: "c1" }],
  ["pickImportFile", () => api.pickImportFile(), "pick_import_file", {}],
  ["takeDroppedFiles", () => api.takeDroppedFiles(), "take_dropped_files", {}],
  [
    "generateClientPdf",
    () => api.generateClientPdf(pdfInput),
    "generate_client_pdf",
    { input: pdfInput },
  ],
  [
    "backupDatabase with a token",
    () => api.backupDatabase("tok"),
    "backup_database",
    { targetToken: "tok" },
  ],
  [
    "backupDatabase without a token",
    () => api.backupDatabase(),
    "backup_database",
    { targetToken: null },
  ],
  ["pickBackupTarget", () => api.pickBackupTarget(), "pick_backup_target", {}],
  [
    "restoreDatabase",
    () => api.restoreDatabase("tok"),
    "restore_database",
    { input: { source_token: "tok" } },
  ],
  ["pickRestoreFile", () => api.pickRestoreFile(), "pick_restore_file", {}],
  ["getSetting", () => api.getSetting("printer"), "get_setting", { key: "printer" }],
  ["setSetting", () => api.setSetting("printer", ""), "set_setting", { key: "printer", value: "" }],
  ["openInExplorer", () => api.openInExplorer("/d"), "open_in_explorer", { path: "/d" }],
  ["listPrinters", () => api.listPrinters(), "list_printers", {}],
  [
    "setDefaultPrinterCmd",
    () => api.setDefaultPrinterCmd("HP"),
    "set_default_printer_cmd",
    { name: "HP" },
  ],
  ["pickClientsFolder", () => api.pickClientsFolder(), "pick_clients_folder", {}],
  [
    "openExternalUrl",
    () => api.openExternalUrl("https://a.invalid"),
    "open_external_url",
    { url: "https://a.invalid" },
  ],
  [
    "createClientFolder",
    () => api.createClientFolder("Лебедев П.И.", "c1"),
    "create_client_folder",
    { baseName: "Лебедев П.И.", clientId: "c1" },
  ],
  ["listAuditEvents", () => api.listAuditEvents("c1"), "list_audit_events", { clientId: "c1" }],
  ["listClientFolder", () => api.listClientFolder("/c"), "list_client_folder", { dir: "/c" }],
  ["loadBankpacks", () => api.loadBankpacks(), "load_bankpacks", {}],
  [
    "checkForUpdate with the version alone",
    () => api.checkForUpdate("0.2.10"),
    "check_for_update",
    { currentVersion: "0.2.10", manifestUrl: null },
  ],
  [
    "checkForUpdate with an empty address",
    () => api.checkForUpdate("0.2.10", ""),
    "check_for_update",
    { currentVersion: "0.2.10", manifestUrl: "" },
  ],
  ["downloadUpdate", () => api.downloadUpdate(manifest), "download_update", { manifest }],
  [
    "syncBankpacks without an address",
    () => api.syncBankpacks({ vtb: "1.0.0" }, null),
    "sync_bankpacks",
    { known: { vtb: "1.0.0" }, indexUrl: null },
  ],
  [
    "openBankpackOriginal",
    () => api.openBankpackOriginal("vtb"),
    "open_bankpack_original",
    { bankId: "vtb" },
  ],
];

describe("command wrappers", () => {
  it("cover the 30 commands the interface sends", () => {
    expect(new Set(wrappers.map(([, , cmd]) => cmd)).size).toBe(30);
  });

  it.each(wrappers)("%s sends %s once with its argument object", async (_, call, cmd, args) => {
    const bridge = installFakeBridge({ [cmd]: () => "reply" });
    await expect(call()).resolves.toBe("reply");
    // Exact keys: absent values travel as explicit nulls, never left out.
    expect(bridge.calls).toEqual([{ cmd, args }]);
    expect(Object.keys(bridge.calls[0].args)).toEqual(Object.keys(args));
  });

  it("turn every picker rejection into null and pass other rejections on as text", async () => {
    installFakeBridge({
      pick_import_file: () => {
        throw "файл не выбран";
      },
      pick_backup_target: () => {
        throw "файл не выбран";
      },
      pick_restore_file: () => {
        throw "диалог недоступен";
      },
      pick_clients_folder: () => {
        throw "нужна существующая локальная папка";
      },
      list_clients: () => {
        throw "database is locked";
      },
    });
    await expect(api.pickImportFile()).resolves.toBeNull();
    await expect(api.pickBackupTarget()).resolves.toBeNull();
    await expect(api.pickRestoreFile()).resolves.toBeNull();
    await expect(api.pickClientsFolder()).resolves.toBeNull();
    await expect(api.listClients()).rejects.toBe("database is locked");
  });

  it("reject with plain text when the bridge fails with an error object", async () => {
    (window as unknown as Record<string, unknown>)[BRIDGE_NAME] = {
      invoke: () => Promise.reject(new Error("reply lost")),
    };
    await expect(api.getAppInfo()).rejects.toBe("reply lost");
  });

  it("reject outside the program's window instead of throwing", async () => {
    await expect(api.listClients()).rejects.toMatch(/list_clients/);
  });
});

describe("isDesktop", () => {
  it("is true only while the bridge is present", () => {
    expect(api.isDesktop()).toBe(false);
    installFakeBridge({});
    expect(api.isDesktop()).toBe(true);
  });

  it("is false when looking for the bridge throws", () => {
    Object.defineProperty(window, BRIDGE_NAME, {
      configurable: true,
      get() {
        throw new Error("blocked");
      },
    });
    try {
      expect(api.isDesktop()).toBe(false);
    } finally {
      delete (window as unknown as Record<string, unknown>)[BRIDGE_NAME];
    }
  });
});

describe("folderBaseName", () => {
  it.each([
    ["", "Клиент"],
    [" \t\n ", "Клиент"],
    ["Лебедев", "Лебедев"],
    ["лебедев павел ильич", "лебедев П.И."],
    ["Лебедев Павел Ильич Оглы", "Лебедев П.И."],
    ["ООО:Ромашка", "ООО_Ромашка"],
    ['a<b>c:d/e\\f|g?h*i"j', "a_b_c_d_e_f_g_h_i_j"],
    ["Лебедев /Павел", "Лебедев /."],
    ["Лебедев\tпавел\nильич", "Лебедев П.И."],
  ])("%j gives %j", (name, expected) => {
    expect(api.folderBaseName(name)).toBe(expected);
  });
});

describe("packMirrorBase", () => {
  it("is the mirror path on the maker's server without a trailing slash", () => {
    expect(api.packMirrorBase).toBe(`${__VELLUMARK_SERVER__}/promo/bankpack`);
    expect(api.packMirrorBase.endsWith("/")).toBe(false);
  });
});
