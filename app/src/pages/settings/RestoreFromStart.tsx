// The way back when the database cannot be opened: the start screen that says so offers a
// restore from a backup, since the settings page with its own restore is out of reach then. The
// copy is chosen in the program's open dialog; after the restore the page reloads onto the
// settings page, which shows the restored database and says it was restored. The live file is
// not lost: the core keeps it beside the restored one (a damaged one byte for byte). When the
// restored copy replaced the database but the check after that failed and the database does not
// open, this screen shows again after the reload, with what the core said.
import { useState } from "react";
import { Upload } from "lucide-react";

import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/bridge/commandApi";
import { pickAndRestore, takeRestoreOutcome, uncheckedTitle } from "./restore";

export function RestoreFromStart() {
  const [busy, setBusy] = useState(false);
  // The line under the button: why the last restore did not bring a database that opens. After
  // the reload of a restore whose copy replaced the database and then failed its check, what the
  // core said (taken once, at the first mount: the mark is gone after that).
  const [failure, setFailure] = useState<string | null>(() => {
    const outcome = takeRestoreOutcome();
    return outcome && !outcome.restored ? `${uncheckedTitle}: ${outcome.answer}` : null;
  });

  const restore = async () => {
    setBusy(true);
    setFailure(null);
    try {
      if (!(await pickAndRestore("/settings"))) setBusy(false);
    } catch (reason) {
      setFailure(`Восстановление не удалось: ${errorText(reason)}`);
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
          {failure}
        </div>
      )}
    </div>
  );
}
