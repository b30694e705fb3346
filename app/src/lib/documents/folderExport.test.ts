import { describe, expect, it } from "vitest";

import { sampleDoc as doc } from "@/test/sampleDoc";
import { wrapDocHtml } from "./generator";
import {
  canPickFolder,
  ensureFolderWrite,
  loadFolderHandle,
  packageFolderName,
  writePackageToFolder,
  type ExportFolder,
} from "./folderExport";

// A folder of the File System Access interface, in memory.
class FakeFolder implements ExportFolder {
  constructor(public name = "") {}
  folders = new Map<string, FakeFolder>();
  files = new Map<string, string>();
  permission = "granted";
  requested = 0;
  failOn?: string;

  async queryPermission() {
    return this.permission;
  }
  async requestPermission() {
    this.requested++;
    return this.permission;
  }
  async getDirectoryHandle(name: string) {
    if (!this.folders.has(name)) this.folders.set(name, new FakeFolder(name));
    const folder = this.folders.get(name)!;
    folder.failOn = this.failOn;
    return folder;
  }
  async getFileHandle(name: string) {
    return {
      createWritable: async () => {
        let text = "";
        return {
          write: async (data: string) => {
            if (name === this.failOn) throw new Error("диск переполнен");
            text += data;
          },
          close: async () => {
            this.files.set(name, text);
          },
        };
      },
    };
  }
}

describe("folder export", () => {
  const docs = [1, 2, 3, 4].map(doc);

  it("writes each document as a page into the client's sub-folder, again over the same files", async () => {
    const root = new FakeFolder();
    const written = { folderName: "Клиенты_Лебедев П.И. №000123", written: 4 };
    expect(await writePackageToFolder(root, "Клиенты_Лебедев П.И. №000123", docs)).toEqual(written);
    expect([...root.folders.keys()]).toEqual(["Клиенты_Лебедев П.И. №000123"]);
    const folder = root.folders.get("Клиенты_Лебедев П.И. №000123")!;
    expect([...folder.files.keys()]).toEqual(docs.map((d) => d.fileName));
    expect(folder.files.get("doc_2.html")).toBe(wrapDocHtml(docs[1]));
    expect(await writePackageToFolder(root, "Клиенты_Лебедев П.И. №000123", docs)).toEqual(written);
    expect(folder.files.size).toBe(4);
  });

  it("writes nothing when write access is refused, and keeps what a failing write left", async () => {
    const refused = new FakeFolder();
    refused.permission = "denied";
    expect(await writePackageToFolder(refused, "Клиенты_Лебедев", docs)).toBeNull();
    expect(refused.requested).toBe(1);
    expect(refused.folders.size).toBe(0);

    const failing = new FakeFolder();
    failing.failOn = "doc_3.html";
    await expect(writePackageToFolder(failing, "Клиенты_Лебедев", docs)).rejects.toThrow(
      "диск переполнен",
    );
    expect([...failing.folders.get("Клиенты_Лебедев")!.files.keys()]).toEqual([
      "doc_1.html",
      "doc_2.html",
    ]);
  });

  it("asks for write access only when it is not granted yet", async () => {
    const granted = new FakeFolder();
    expect(await ensureFolderWrite(granted)).toBe(true);
    expect(granted.requested).toBe(0);
    const plain: ExportFolder = {
      getDirectoryHandle: () => Promise.reject(new Error("unused")),
      getFileHandle: () => Promise.reject(new Error("unused")),
    };
    expect(await ensureFolderWrite(plain)).toBe(true);
  });

  // Clients of one surname; two of them share the initials as well.
  const ivanIvanovich = { id: "c1765780000123", name: "Иванов Иван Иванович" };
  const petrSergeevich = { id: "c1765781234567", name: "Иванов Пётр Сергеевич" };
  const igorIgorevich = { id: "c1765782555001", name: "  Иванов   Игорь Игоревич " };

  it.each([
    ["a client alone", ivanIvanovich, [ivanIvanovich], "Клиенты_Иванов И.И. №000123"],
    [
      "namesakes with other initials",
      petrSergeevich,
      [ivanIvanovich, petrSergeevich],
      "Клиенты_Иванов П.С. №234567",
    ],
    [
      "namesakes with the same initials",
      igorIgorevich,
      [ivanIvanovich, petrSergeevich, igorIgorevich],
      "Клиенты_Иванов И.И. №555001",
    ],
    [
      "namesakes whose ids end alike: the whole id",
      ivanIvanovich,
      [ivanIvanovich, { id: "c1765779000123", name: "Иванов Илья Ильич" }],
      "Клиенты_Иванов И.И. №c1765780000123",
    ],
    [
      "an id ending alike under another name",
      ivanIvanovich,
      [ivanIvanovich, { id: "c1765779000123", name: "Петров Иван Иванович" }],
      "Клиенты_Иванов И.И. №000123",
    ],
    ["a short id", { id: "c7", name: "Сидорова Анна" }, [], "Клиенты_Сидорова А. №c7"],
    ["a blank name", { id: "c1765780000999", name: " " }, [], "Клиенты_Клиент №000999"],
  ])("names the package's folder for %s", (_case, client, cards, expected) => {
    expect(packageFolderName(client, cards)).toBe(expected);
  });

  it("keeps each namesake's package in a folder of its own, a second export replacing only its own files", async () => {
    const root = new FakeFolder();
    const clients = [ivanIvanovich, petrSergeevich, igorIgorevich];
    // Every client's package has the same file names; the text tells whose it is.
    const packageOf = (client: { name: string }, edition: string) =>
      [1, 2].map((n) => ({
        ...doc(n),
        bodyHtml: `<div class="doc">${client.name} ${edition}</div>`,
      }));
    const folderOf = (client: (typeof clients)[number]) =>
      root.folders.get(packageFolderName(client, clients))!;
    for (const client of clients)
      await writePackageToFolder(root, packageFolderName(client, clients), packageOf(client, "1"));
    expect(root.folders.size).toBe(3);
    for (const client of clients)
      expect([...folderOf(client).files.values()]).toEqual(packageOf(client, "1").map(wrapDocHtml));

    await writePackageToFolder(
      root,
      packageFolderName(ivanIvanovich, clients),
      packageOf(ivanIvanovich, "2"),
    );
    expect(root.folders.size).toBe(3);
    expect([...folderOf(ivanIvanovich).files.values()]).toEqual(
      packageOf(ivanIvanovich, "2").map(wrapDocHtml),
    );
    for (const other of [petrSergeevich, igorIgorevich])
      expect([...folderOf(other).files.values()]).toEqual(packageOf(other, "1").map(wrapDocHtml));
  });

  it("offers no export where the web view has no folder picker", async () => {
    expect(canPickFolder()).toBe(false);
    // jsdom has no IndexedDB either: nothing is remembered.
    expect(await loadFolderHandle()).toEqual({ handle: null, needPrompt: null });
  });
});
