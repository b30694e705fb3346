import { describe, expect, it } from "vitest";

import { sampleDoc as doc } from "@/test/sampleDoc";
import { wrapDocHtml } from "./generator";
import {
  canPickFolder,
  ensureFolderWrite,
  loadFolderHandle,
  writePackageToFolder,
  type ExportFolder,
} from "./folderExport";

// A folder of the File System Access interface, in memory.
class FakeFolder implements ExportFolder {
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
    if (!this.folders.has(name)) this.folders.set(name, new FakeFolder());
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
    expect(await writePackageToFolder(root, "Лебедев", docs)).toBe(4);
    expect([...root.folders.keys()]).toEqual(["Клиенты_Лебедев"]);
    const folder = root.folders.get("Клиенты_Лебедев")!;
    expect([...folder.files.keys()]).toEqual(docs.map((d) => d.fileName));
    expect(folder.files.get("doc_2.html")).toBe(wrapDocHtml(docs[1]));
    expect(await writePackageToFolder(root, "Лебедев", docs)).toBe(4);
    expect(folder.files.size).toBe(4);
  });

  it("writes nothing when write access is refused, and keeps what a failing write left", async () => {
    const refused = new FakeFolder();
    refused.permission = "denied";
    expect(await writePackageToFolder(refused, "Лебедев", docs)).toBe(-1);
    expect(refused.requested).toBe(1);
    expect(refused.folders.size).toBe(0);

    const failing = new FakeFolder();
    failing.failOn = "doc_3.html";
    await expect(writePackageToFolder(failing, "Лебедев", docs)).rejects.toThrow("диск переполнен");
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

  it("offers no export where the web view has no folder picker", async () => {
    expect(canPickFolder()).toBe(false);
    // jsdom has no IndexedDB either: nothing is remembered.
    expect(await loadFolderHandle()).toEqual({ handle: null, needPrompt: null });
  });
});
