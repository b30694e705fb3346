// The document shown in the preview and the corrections typed into it. A correction is written
// into the client's card, so it reaches every document of the package, not just the one shown.
import { useRef, useState } from "react";
import { toast } from "sonner";

import { findCard, setCardValues } from "@/lib/clients/clientStore";
import type { GeneratedDoc } from "@/lib/documents/generator";
import { trackEvent } from "@/lib/support/usageEvents";

export interface PreviewEdits {
  /** The document shown; null when the preview is closed. */
  preview: GeneratedDoc | null;
  /** The edit values by field id while editing; null when not editing. */
  edits: Record<string, string> | null;
  open(doc: GeneratedDoc): void;
  close(): void;
  /** Starts editing with the card's values as they stand now. */
  startEdit(): void;
  edit(fieldId: string, value: string): void;
  cancelEdit(): void;
  /** Writes the changed fields into the card, rebuilds the package and shows the new document. */
  save(): void;
}

/**
 * The preview of the client's documents. `rebuild` makes the package again from the card and
 * answers the new documents (null when the client is gone).
 */
export function usePreviewEdits(
  clientId: string,
  rebuild: () => GeneratedDoc[] | null,
): PreviewEdits {
  const [preview, setPreview] = useState<GeneratedDoc | null>(null);
  const [edits, setEdits] = useState<Record<string, string> | null>(null);
  // The card's values when editing started: what counts as changed is measured against them.
  const editStart = useRef<Record<string, string>>({});

  // Only the fields changed in the dialog are written, into the card as it stands now.
  const save = () => {
    if (!edits) return;
    const changes: Record<string, string> = {};
    for (const [fieldId, value] of Object.entries(edits)) {
      if (value !== (editStart.current[fieldId] ?? "")) changes[fieldId] = value;
    }
    if (Object.keys(changes).length > 0) setCardValues(clientId, changes);
    const rebuilt = rebuild();
    if (rebuilt) {
      setPreview((shown) => rebuilt.find((d) => d.fileName === shown?.fileName) ?? shown);
    }
    setEdits(null);
    trackEvent("doc-edited");
    toast.success("Изменения сохранены — документы пересобраны", {
      description: "Правка записана в карточку клиента и попала во все документы пакета.",
    });
  };

  return {
    preview,
    edits,
    open: (doc) => {
      trackEvent("gen-doc-open");
      setEdits(null);
      setPreview(doc);
    },
    close: () => {
      setPreview(null);
      setEdits(null);
    },
    startEdit: () => {
      const values = { ...(findCard(clientId)?.values ?? {}) };
      editStart.current = values;
      setEdits(values);
    },
    edit: (fieldId, value) => setEdits((current) => ({ ...(current ?? {}), [fieldId]: value })),
    cancelEdit: () => setEdits(null),
    save,
  };
}
