// "Локальная база": where the database lies and its schema, a backup into a file the broker
// chooses and a restore from one.
import { useEffect, useState } from "react";
import { Database, Save, Upload } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import {
  backupDatabase,
  errorText,
  getAppInfo,
  initializeStorage,
  pickBackupTarget,
  type AppInfo,
  type StorageStatus,
} from "@/lib/bridge/commandApi";
import {
  pickAndRestore,
  restoreNoticeDuration,
  takeRestoreOutcome,
  uncheckedTitle,
} from "./restore";
import { SettingsSection } from "./SettingsSection";

export function StorageSection() {
  const [status, setStatus] = useState<StorageStatus | null>(null);
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [busy, setBusy] = useState(false);
  const [lastBackup, setLastBackup] = useState("");

  useEffect(() => {
    let alive = true;
    initializeStorage().then(
      (reply) => alive && setStatus(reply),
      () => undefined,
    );
    getAppInfo().then(
      (reply) => alive && setInfo(reply),
      () => undefined,
    );
    const outcome = takeRestoreOutcome();
    if (outcome?.restored) {
      toast.success("База восстановлена", {
        description: `Показаны данные из выбранной резервной копии. ${outcome.kept}`,
        duration: restoreNoticeDuration,
      });
    } else if (outcome) {
      toast.error(uncheckedTitle, { description: outcome.answer, duration: restoreNoticeDuration });
    }
    return () => {
      alive = false;
    };
  }, []);

  const backUp = async () => {
    setBusy(true);
    try {
      const token = await pickBackupTarget();
      if (!token) return;
      const path = await backupDatabase(token);
      setLastBackup(path);
      toast.success("Резервная копия создана", { description: path });
    } catch (reason) {
      toast.error("Не удалось создать копию", { description: errorText(reason) });
    } finally {
      setBusy(false);
    }
  };

  // After a restore that replaced the database the page reloads, so the buttons stay disabled
  // until then.
  const restore = async () => {
    setBusy(true);
    try {
      if (!(await pickAndRestore())) setBusy(false);
    } catch (reason) {
      toast.error("Восстановление не удалось", { description: errorText(reason) });
      setBusy(false);
    }
  };

  const path = status?.database_path;
  return (
    <SettingsSection icon={Database} title="Локальная база" className="md:col-span-2">
      <div className="rounded-md border border-border bg-background px-3 py-2">
        <div
          data-testid="database-path"
          className="truncate font-mono text-[12px]"
          title={path ?? undefined}
        >
          {path ?? "…"}
        </div>
        <div data-testid="database-schema" className="mt-0.5 text-xs text-muted-foreground">
          SQLite · схема v{status ? status.schema_version : "—"}
          {info && ` · ${info.name} ${info.version} (${info.platform})`}
        </div>
      </div>
      <div className="mt-3 flex flex-wrap items-center gap-2">
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void backUp()}>
          <Save />
          Создать резервную копию
        </Button>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void restore()}>
          <Upload />
          Выбрать файл копии и восстановить…
        </Button>
      </div>
      {lastBackup !== "" && (
        <div
          data-testid="last-backup"
          className="mt-2 truncate font-mono text-[12px] text-muted-foreground"
          title={lastBackup}
        >
          Копия: {lastBackup}
        </div>
      )}
      <p className="mt-2.5 text-[12px] text-muted-foreground">
        Файл базы и копии лежат только на этом компьютере. ПДн не уходят в сеть. Перед заменой
        текущая база автоматически сохраняется в копию рядом с ней.
      </p>
    </SettingsSection>
  );
}
