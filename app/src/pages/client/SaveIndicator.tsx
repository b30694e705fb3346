// The card's save state, told by the save queue's window event "vellumark-save". "Saving" shows
// only when a save takes longer than a moment, so that quick saves do not flicker; a run of
// failures raises one notice.
import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import type { SaveState } from "@/lib/clients/saveQueue";
import { cn } from "@/lib/format/classNames";

type ShownState = "idle" | SaveState;

/**
 * How long a save may take before "Сохраняется…" shows. A save of one card takes a few tens of
 * milliseconds, and one comes after every pause in the typing: a word that showed at once would
 * flicker beside the fields all the time. A save still under way after this long is one the
 * broker should know of. Shorter, quick saves would flicker again; longer, a stuck save would look
 * like nothing for that long.
 */
export const savingShowDelayMs = 400;

const texts: Readonly<Record<ShownState, string>> = {
  idle: "автосохранение",
  saving: "Сохраняется…",
  saved: "✓ Сохранено",
  error: "⚠ не сохранилось",
};

/** The shown save state, following the window event "vellumark-save" while mounted. */
export function useSaveState(): ShownState {
  const [state, setState] = useState<ShownState>("idle");
  // The outcome of the latest finished save: a retry announces "saving" between two failures,
  // and a run of failures is still one run.
  const lastOutcome = useRef<SaveState | null>(null);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const heard = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      if (detail === "saving") {
        if (timer === undefined)
          timer = setTimeout(() => {
            timer = undefined;
            setState("saving");
          }, savingShowDelayMs);
        return;
      }
      if (detail !== "saved" && detail !== "error") return;
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      setState(detail);
      const previous = lastOutcome.current;
      lastOutcome.current = detail;
      if (detail === "error" && previous !== "error")
        toast.error("Не удалось сохранить изменения", {
          description:
            "Проверьте свободное место на диске — правки остались в памяти до перезапуска.",
        });
    };
    window.addEventListener("vellumark-save", heard);
    return () => {
      window.removeEventListener("vellumark-save", heard);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, []);

  return state;
}

export function SaveIndicator() {
  const state = useSaveState();
  return (
    <span
      data-testid="save-state"
      title="Изменения сохраняются сами при каждом правке — отдельная кнопка не нужна"
      className={cn(
        "whitespace-nowrap text-xs",
        state === "error" ? "font-semibold text-[#c2255c]" : "text-muted-foreground",
      )}
    >
      {texts[state]}
    </span>
  );
}
