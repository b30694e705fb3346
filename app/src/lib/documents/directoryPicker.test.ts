// The program's own directory picker (the page script core/src/shell/page_scripts/
// directory_picker.js), run here over a fake bridge: the handles the folder export uses, what
// they send to the core, and a handle kept as IndexedDB keeps it. The real window runs the same
// script against the real core in the window tests.
import { readFileSync } from "node:fs";
import path from "node:path";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";

import { installFakeBridge, type FakeBridge } from "@/test/fakeBridge";
import { sampleDoc as doc } from "@/test/sampleDoc";
import { wrapDocHtml } from "./generator";
import {
  canPickFolder,
  pickExportFolder,
  writePackageToFolder,
  type ExportFolder,
} from "./folderExport";

const script = readFileSync(
  path.resolve(import.meta.dirname, "../../../../core/src/shell/page_scripts/directory_picker.js"),
  "utf8",
);

type Handler = (args: Record<string, unknown>) => unknown;
// The handlers of the one bridge the script was put over; each test sets its own.
const handlers: Record<string, Handler> = {};
let bridge: FakeBridge;

beforeAll(() => {
  bridge = installFakeBridge(handlers);
  // As the window puts it into the page: once, after the bridge object.
  new Function(script)();
});

beforeEach(() => {
  for (const name of Object.keys(handlers)) delete handlers[name];
  bridge.calls.length = 0;
});

/** A core that grants folder "f1" and writes into a map of path to text. */
function coreWithFolder(written: Map<string, string>) {
  Object.assign(handlers, {
    pick_export_folder: () => ({ id: "f1", name: "Документы" }),
    export_folder_access: () => "granted",
    // The core writes a folder's name as a client folder's: a slash becomes "_".
    export_folder_entry: (args: Record<string, unknown>) => ({
      name: String((args.path as string[]).at(-1)).replaceAll("/", "_"),
    }),
    write_export_file: (args: Record<string, unknown>) => {
      written.set((args.path as string[]).join("/"), String(args.content));
      return null;
    },
  });
}

describe("the program's directory picker", () => {
  it("is what the export finds, and its handles write a package through the core", async () => {
    expect(canPickFolder()).toBe(true);
    const written = new Map<string, string>();
    coreWithFolder(written);
    const folder = await pickExportFolder();
    expect(folder).not.toBeNull();
    expect(folder!.name).toBe("Документы");
    const docs = [1, 2].map(doc);
    expect(await writePackageToFolder(folder!, "Клиенты_Иванов/Петров", docs)).toEqual({
      folderName: "Клиенты_Иванов_Петров",
      written: 2,
    });
    expect([...written.keys()]).toEqual(docs.map((d) => `Клиенты_Иванов_Петров/${d.fileName}`));
    expect(written.get(`Клиенты_Иванов_Петров/${docs[1].fileName}`)).toBe(wrapDocHtml(docs[1]));
    // Each file goes to the core once, whole, when it is closed.
    expect(bridge.calls.map((c) => c.cmd)).toEqual([
      "pick_export_folder",
      "export_folder_access",
      "export_folder_entry",
      "export_folder_entry",
      "write_export_file",
      "export_folder_entry",
      "write_export_file",
    ]);
    expect(bridge.calls[2].args).toEqual({
      folderId: "f1",
      path: ["Клиенты_Иванов/Петров"],
      directory: true,
      create: true,
    });
    expect(bridge.calls[3].args).toEqual({
      folderId: "f1",
      path: ["Клиенты_Иванов_Петров", docs[0].fileName],
      directory: false,
      create: true,
    });
  });

  it("rejects a closed dialog as the web platform does, and passes the core's refusals on", async () => {
    handlers.pick_export_folder = () => {
      throw "папка не выбрана";
    };
    const picker = (window as unknown as { showDirectoryPicker: () => Promise<unknown> })
      .showDirectoryPicker;
    await expect(picker()).rejects.toMatchObject({
      name: "AbortError",
      message: "папка не выбрана",
    });
    expect(await pickExportFolder()).toBeNull();

    coreWithFolder(new Map());
    handlers.export_folder_access = () => {
      throw "the core is gone";
    };
    const folder = (await pickExportFolder())!;
    expect(await folder.queryPermission!({ mode: "readwrite" })).toBe("denied");
    expect(await writePackageToFolder(folder, "Клиенты_Иванов", [doc(1)])).toBeNull();
    handlers.export_folder_access = () => "granted";
    handlers.write_export_file = () => {
      throw "No space left on device (os error 28)";
    };
    await expect(writePackageToFolder(folder, "Клиенты_Иванов", [doc(1)])).rejects.toThrow(
      "No space left on device (os error 28)",
    );
  });

  it("turns a handle kept as IndexedDB keeps it back into a working handle, and nothing else", async () => {
    const written = new Map<string, string>();
    coreWithFolder(written);
    const folder = (await pickExportFolder())!;
    // IndexedDB stores a structured clone: the data without the methods.
    const kept = structuredClone(folder) as unknown;
    expect(kept).toEqual({ kind: "directory", name: "Документы", folderId: "f1", path: [] });
    const restore = (
      window as unknown as {
        showDirectoryPicker: { restoreHandle(record: unknown): ExportFolder | null };
      }
    ).showDirectoryPicker.restoreHandle;
    const restored = restore(kept)!;
    expect(await writePackageToFolder(restored, "Клиенты_Лебедев", [doc(3)])).toMatchObject({
      written: 1,
    });
    expect([...written.keys()]).toEqual([`Клиенты_Лебедев/${doc(3).fileName}`]);
    for (const record of [
      null,
      "f1",
      { name: "Клиенты" },
      { kind: "directory", name: "x", folderId: 5, path: [] },
      { kind: "directory", name: "x", folderId: "f1", path: ["a", 1] },
      { kind: "link", name: "x", folderId: "f1", path: [] },
    ]) {
      expect(restore(record)).toBeNull();
    }
  });
});
