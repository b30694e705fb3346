// The folder a package is written into, where the web view offers a folder picker: binding it,
// confirming its write access after a reload, letting it go, and writing a built package into it.
import { useEffect, useState } from "react";
import { toast } from "sonner";

import { errorText } from "@/lib/bridge/commandApi";
import type { GeneratedDoc } from "@/lib/documents/generator";
import {
  canPickFolder,
  forgetFolderHandle,
  loadFolderHandle,
  pickExportFolder,
  saveFolderHandle,
  writePackageToFolder,
  type ExportFolder,
  type WrittenPackage,
} from "@/lib/documents/folderExport";
import { trackEvent } from "@/lib/support/usageEvents";
import type { NamedFolder } from "./FolderBox";

/** A folder handle as the page keeps it: writable, and named for the folder box. */
export type BoundFolder = ExportFolder & NamedFolder;

export interface FolderBinding {
  /** True when the web view offers a folder picker; without one nothing is ever bound. */
  canPick: boolean;
  /** The folder the next build writes into, if any. */
  folder: BoundFolder | null;
  /** A folder remembered from before whose write access waits for the broker's click. */
  awaiting: BoundFolder | null;
  /** Asks for a folder and binds it; a cancelled pick changes nothing. */
  bind(): Promise<void>;
  /** Asks for write access to the awaiting folder and binds it when granted. */
  confirm(): Promise<void>;
  /** Lets the bound folder go, also for the next visits. */
  unbind(): void;
}

/** The page's bound folder, starting from the one remembered in the web view. */
export function useFolderBinding(): FolderBinding {
  const [folder, setFolder] = useState<BoundFolder | null>(null);
  const [awaiting, setAwaiting] = useState<BoundFolder | null>(null);

  useEffect(() => {
    if (!canPickFolder()) return;
    let alive = true;
    void loadFolderHandle().then((state) => {
      if (!alive) return;
      setFolder(state.handle as BoundFolder | null);
      setAwaiting(state.needPrompt as BoundFolder | null);
    });
    return () => {
      alive = false;
    };
  }, []);

  const bind = async () => {
    const picked = (await pickExportFolder()) as BoundFolder | null;
    if (!picked) return;
    setFolder(picked);
    void saveFolderHandle(picked);
    trackEvent("folder-bind");
    toast.success(`Папка привязана: ${picked.name ?? ""}`, {
      description:
        "Файлы пакета будут записываться туда. Привязка сохранится после перезагрузки — доступ подтвердится одним кликом.",
    });
  };

  const confirm = async () => {
    const handle = awaiting;
    if (!handle) return;
    let granted = false;
    try {
      granted =
        typeof handle.requestPermission === "function" &&
        (await handle.requestPermission({ mode: "readwrite" })) === "granted";
    } catch {
      granted = false;
    }
    setAwaiting(null);
    if (granted) {
      setFolder(handle);
      toast.success(`Доступ к папке «${handle.name ?? ""}» подтверждён`);
    } else {
      toast.info("Доступ не подтверждён — привяжите папку заново");
    }
  };

  const unbind = () => {
    setFolder(null);
    void forgetFolderHandle();
  };

  return { canPick: canPickFolder(), folder, awaiting, bind, confirm, unbind };
}

/**
 * Writes a built package into the client's own folder `folderName` of the bound folder and says
 * how it went, naming that folder. Resolves with the result line to show, "" when write access
 * was refused, or null after a failing write, which keeps the files written until then and the
 * line shown before, and says why it failed. Never rejects.
 */
export async function writeToBoundFolder(
  folder: BoundFolder,
  folderName: string,
  docs: readonly GeneratedDoc[],
): Promise<string | null> {
  let result: WrittenPackage | null;
  try {
    result = await writePackageToFolder(folder, folderName, docs);
  } catch (reason) {
    toast.error(`Пакет не записан в папку «${folderName}»`, { description: errorText(reason) });
    return null;
  }
  if (result === null) {
    trackEvent("folder-denied");
    toast.error("Нет доступа к папке — разрешите запись и повторите");
    return "";
  }
  const { written } = result;
  trackEvent("files-written", String(written));
  const place = `${folder.name ?? ""}/${result.folderName}`;
  toast.success(`Пакет записан в папку «${result.folderName}»: ${written} файлов`, {
    description: place,
  });
  return `${place} — ${written} файлов`;
}
