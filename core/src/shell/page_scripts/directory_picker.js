// The directory picker of the File System Access interface, which the web view does not offer:
// window.showDirectoryPicker() opens the program's folder dialog, and the handles it gives write
// through the core, which writes only inside the folder the broker chose there. A handle names
// that folder by the id the core gave it and its entries by their names, never by a path.
// IndexedDB keeps a handle's data ({kind, name, folderId, path}) but not its methods, so
// showDirectoryPicker.restoreHandle(record) turns a kept record back into a handle. Put into the
// top frame's page world at document start, after the bridge object (bridge_object.js).
(() => {
  const bridge = window.__VELLUMARK__;
  if (!bridge || typeof window.showDirectoryPicker === "function") return;
  const invoke = bridge.invoke;
  // The core rejects with its message text; callers of the interface expect errors.
  const call = (command, args) =>
    invoke(command, args).catch((text) => {
      throw new Error(String(text));
    });
  // The write permission as the web platform names it; an answer that cannot be had is a refusal.
  const access = (folderId, request) =>
    invoke("export_folder_access", { folderId, request }).catch(() => "denied");
  const isTextList = (value) => Array.isArray(value) && value.every((v) => typeof v === "string");

  // What every handle has: its kind and name, the folder's id and the names from the chosen
  // folder down to it (the data IndexedDB keeps), and the write permission of that folder.
  class EntryHandle {
    constructor(kind, folderId, path, name) {
      this.kind = kind;
      this.name = name;
      this.folderId = folderId;
      this.path = path;
    }

    queryPermission() {
      return access(this.folderId, false);
    }

    requestPermission() {
      return access(this.folderId, true);
    }
  }

  class FolderFileHandle extends EntryHandle {
    constructor(folderId, path, name) {
      super("file", folderId, path, name);
    }

    // The text written is kept until close(), which writes the whole file at once: no reader
    // ever sees half a document.
    async createWritable() {
      const parts = [];
      let open = true;
      const target = { folderId: this.folderId, path: this.path };
      const ensureOpen = () => {
        if (!open) throw new TypeError("the file is closed");
      };
      return {
        async write(data) {
          ensureOpen();
          if (typeof data !== "string") throw new TypeError("only text can be written");
          parts.push(data);
        },
        async close() {
          ensureOpen();
          open = false;
          await call("write_export_file", {
            ...target,
            content: parts.join(""),
          });
        },
        async abort() {
          open = false;
          parts.length = 0;
        },
      };
    }
  }

  class FolderHandle extends EntryHandle {
    constructor(folderId, path, name) {
      super("directory", folderId, path, name);
    }

    // Folders get the name the core writes (made safe as a client folder's name is).
    async getDirectoryHandle(name, options) {
      const entry = await call("export_folder_entry", {
        folderId: this.folderId,
        path: [...this.path, String(name)],
        directory: true,
        create: options?.create === true,
      });
      return new FolderHandle(this.folderId, [...this.path, entry.name], entry.name);
    }

    // A missing file is made by its first write.
    async getFileHandle(name, options) {
      const entry = await call("export_folder_entry", {
        folderId: this.folderId,
        path: [...this.path, String(name)],
        directory: false,
        create: options?.create === true,
      });
      return new FolderFileHandle(this.folderId, [...this.path, entry.name], entry.name);
    }
  }

  // A closed dialog rejects as the web platform's picker does, with an AbortError.
  const showDirectoryPicker = async () => {
    let chosen;
    try {
      chosen = await invoke("pick_export_folder", {});
    } catch (text) {
      throw new DOMException(String(text), "AbortError");
    }
    return new FolderHandle(chosen.id, [], chosen.name);
  };

  const restoreHandle = (record) => {
    if (record === null || typeof record !== "object") return null;
    const { kind, name, folderId, path } = record;
    if (typeof name !== "string" || typeof folderId !== "string" || !isTextList(path)) return null;
    if (kind === "directory") return new FolderHandle(folderId, [...path], name);
    if (kind === "file") return new FolderFileHandle(folderId, [...path], name);
    return null;
  };

  Object.defineProperty(showDirectoryPicker, "restoreHandle", {
    value: restoreHandle,
  });
  Object.defineProperty(window, "showDirectoryPicker", {
    value: showDirectoryPicker,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
