// The way back when the database cannot be opened: the start screen that says so offers a
// restore from a backup, since the settings page with its own restore is out of reach then. The
// copy is chosen in the program's open dialog; after the restore the page reloads onto the
// settings page, which shows the restored database and says it was restored. The live file is
// not lost: the core keeps it beside the restored one (a damaged one byte for byte).
import { useState } from "react";
import { Upload } from "lucide-react";

import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/bridge/commandApi";
import { pickAndRestore } from "./restore";

export function RestoreFromStart() {
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const restore = async () => {
    setBusy(true);
    setFailure(null);
    try {
      if (!(await pickAndRestore("/settings"))) setBusy(false);
    } catch (reason) {
      setFailure(errorText(reason));
      setBusy(false);
    }
  };

  return (
    <div data-testid="start-restore" className="flex max-w-md flex-col items-center gap-2">
      <Button variant="outline" size="sm" disabled={busy} onClick={() => void restore()}>
        <Upload />
        Восстановить из резервной копии…
      </Button>
      <div className="text-xs text-muted-foreground">
        Текущий файл базы сохранится рядом с восстановленной.
      </div>
      {failure !== null && (
        <div role="alert" className="text-xs text-destructive">
          Восстановление не удалось: {failure}
        </div>
      )}
    </div>
  );
}
