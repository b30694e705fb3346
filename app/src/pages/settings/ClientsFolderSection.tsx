// "Папка клиентов": the folder that holds the client folders, chosen through the system's folder
// dialog and shown in the file manager.
import { useEffect, useState } from "react";
import { ExternalLink, FolderOpen, FolderSearch } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { getSetting, openInExplorer, pickClientsFolder } from "@/lib/bridge/commandApi";
import { folderNotShown } from "@/lib/bridge/openFailures";
import { settingKeys } from "@/lib/bridge/settingKeys";
import { SettingsSection } from "./SettingsSection";

/** Shown while no clients folder is chosen; "Открыть" then finds nothing. */
export const clientsFolderPlaceholder = "~/Яндекс.Диск/Клиенты";

export function ClientsFolderSection() {
  const [folder, setFolder] = useState("");

  useEffect(() => {
    let alive = true;
    getSetting(settingKeys.clientsFolder).then(
      (value) => alive && setFolder(typeof value === "string" ? value : ""),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);

  const shown = folder !== "" ? folder : clientsFolderPlaceholder;

  const choose = async () => {
    const path = await pickClientsFolder();
    if (typeof path !== "string" || path === "") return;
    setFolder(path);
    toast.success("Папка клиентов сохранена", { description: path });
  };

  // A folder that exists but that no program could show says so, with what to install.
  const open = () =>
    openInExplorer(shown).catch((reason: unknown) => {
      const notice = folderNotShown(
        reason,
        "Путь должен существовать на этом компьютере — нажмите «Выбрать» и укажите папку.",
      );
      toast.error(notice.title, { description: notice.description });
    });

  return (
    <SettingsSection icon={FolderOpen} title="Папка клиентов">
      <div className="flex items-center gap-2 rounded-md border border-border bg-background px-3 py-2">
        <span
          data-testid="clients-folder"
          className={`min-w-0 flex-1 truncate text-[13px] ${folder === "" ? "text-muted-foreground" : ""}`}
          title={shown}
        >
          {shown}
        </span>
        <Button variant="outline" size="sm" onClick={() => void choose()}>
          <FolderSearch />
          Выбрать
        </Button>
        <Button variant="outline" size="sm" onClick={() => void open()}>
          <ExternalLink />
          Открыть
        </Button>
      </div>
      <p className="mt-2.5 text-[12px] text-muted-foreground">
        Укажите папку, где будут храниться данные клиентов и сформированные пакеты. Удобно
        подключить клиент Яндекс.Диска — Диск сам синхронизирует файлы с вашим телефоном и
        ноутбуком. ПДн по-прежнему лежат только на ваших устройствах.
      </p>
      <p className="mt-2 rounded-md border border-[#fab005]/50 bg-[#fff9db] px-3 py-2 text-[12px] leading-5 text-[#7a5b00]">
        ⚠ Обратите внимание: Google Drive, Dropbox и прочие зарубежные облака не подходят — по
        152-ФЗ ПДн граждан РФ должны храниться на серверах в России. Мы рекомендуем пользоваться
        локальными папками на этом устройстве, Яндекс.Диском либо любым другим хранилищем, серверы
        которого расположены на территории Российской Федерации.
      </p>
    </SettingsSection>
  );
}
