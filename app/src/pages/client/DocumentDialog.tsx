// The dialog of one card document: whose document it is, the document itself (its stored picture,
// else why there is none and its recognised text), the reconciliation of the values recognised
// in it with the card values of its owner, and printing of what the frame shows. The frame is sandboxed without
// scripts and without an origin of its own: nothing inside it can reach the page or the core, so
// the page prints the document itself.
import { useEffect, useMemo, useState } from "react";
import { Check, CircleAlert, Printer, X } from "lucide-react";

import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/components/ui/select";
import { positionInRole } from "@/lib/documents/cardDocuments";
import {
  participantName,
  roleLabel,
  type CardDocument,
  type ClientCard,
  type Participant,
} from "@/lib/clients/clientCard";
import {
  documentChecks,
  documentOwnerValues,
  lineState,
  scanPageParts,
  wholePage,
  type LineState,
  type PreviewPageParts,
} from "@/lib/documents/documentPreview";
import {
  documentPictureName,
  documentPictureUrl,
  loadDocumentPicture,
  whyNoPicture,
  type DocumentPicture,
} from "@/lib/documents/documentPicture";
import { printPreview } from "@/lib/documents/printing";
import { fileExtension } from "@/lib/format/fileNames";
import { trackEvent } from "@/lib/support/usageEvents";

/** The owner select's value for a document. */
export function ownerValue(doc: Pick<CardDocument, "role" | "personRef">): string {
  if (doc.role === "object" || doc.role === "other" || doc.role === "borrower") return doc.role;
  if (doc.role === "co_borrower" || doc.role === "mortgagor")
    return `instance:${doc.personRef ?? ""}`;
  return "borrower";
}

/** The owner select's text for a participant: role and name, else role and number. */
function participantOption(participant: Participant, participants: readonly Participant[]): string {
  const name = participantName(participant);
  return name !== ""
    ? `${roleLabel(participant.role)} — ${name}`
    : `${roleLabel(participant.role)} ${positionInRole(participants, participant.id)}`;
}

const stateIcons: Readonly<Record<LineState, React.ReactNode>> = {
  ok: <Check className="size-4 text-[#087f5b]" aria-label="совпадает" />,
  empty: <CircleAlert className="size-4 text-[#b8860b]" aria-label="нет в карточке" />,
  diff: <X className="size-4 text-[#c2255c]" aria-label="отличается" />,
  unchecked: <CircleAlert className="size-4 text-[#1864ab]" aria-label="не проверено" />,
};

/** The action at the right of a line that is no match: what its button does, by state. */
const actionLabels: Readonly<Record<Exclude<LineState, "ok">, string>> = {
  empty: "Подставить в карточку",
  diff: "Принять из документа",
  unchecked: "Подтвердить",
};

/**
 * How the loading of a picture goes, told by the page itself: the frame that shows the picture
 * runs no script, so a line drawn under it would show while it loads as if it were missing.
 */
function usePicture(url: string | undefined): DocumentPicture {
  const [loaded, setLoaded] = useState<DocumentPicture | null>(null);
  useEffect(() => {
    if (url === undefined) return;
    let current = true;
    void loadDocumentPicture(url).then((picture) => current && setLoaded(picture));
    return () => {
      current = false;
    };
  }, [url]);
  return loaded !== null && loaded.url === url ? loaded : { url, state: "loading" };
}

/**
 * The page of the dialog's frame: the document's stored picture, else why there is none and its
 * recognised text.
 */
function useDocumentPage(doc: CardDocument, card: ClientCard): PreviewPageParts {
  const name = documentPictureName(doc);
  const url = name === undefined ? undefined : documentPictureUrl(card.id, name);
  const { state, detail } = usePicture(url);
  const noPicture = url === undefined ? whyNoPicture(doc) : undefined;
  return useMemo(
    () =>
      scanPageParts(
        `Документ: ${doc.name}`,
        noPicture !== undefined ? { state: noPicture } : { url, state, detail },
        doc.ocrText ?? "",
      ),
    [doc.name, doc.ocrText, noPicture, url, state, detail],
  );
}

export interface DocumentDialogProps {
  doc: CardDocument;
  card: ClientCard;
  /** What the frame shows of the document. */
  page: PreviewPageParts;
  /**
   * Writes a value recognised in the document, checked by the broker beside its scan, into the
   * field of the borrower, or of the participant named; a value the field already holds is
   * thereby confirmed.
   */
  onAccept(fieldId: string, value: string, participantId?: string): void;
  onRoleChange(docId: string, value: string): void;
}

/** The dialog's body: owner, preview and reconciliation. */
export function DocumentDialog({ doc, card, page, onAccept, onRoleChange }: DocumentDialogProps) {
  const participants = card.instances ?? [];
  const pageHtml = useMemo(() => wholePage(page), [page]);
  const checks = useMemo(() => documentChecks(doc), [doc]);
  const owner = documentOwnerValues(doc, card);
  const value = ownerValue(doc);
  const options: [string, string][] = [
    ["borrower", "Заёмщик"],
    ...participants.map((p): [string, string] => [
      `instance:${p.id}`,
      participantOption(p, participants),
    ]),
    ["object", "Документ по объекту"],
    ["other", "Прочее (не подставлять)"],
  ];
  // A participant that has gone keeps the document's value selectable, so the select shows it.
  const known = options.some(([v]) => v === value);
  const ownerText = options.find(([v]) => v === (known ? value : "borrower"))![1];

  return (
    <div className="flex min-w-0 flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <span className="font-medium">Кому принадлежит:</span>
        <Select
          value={known ? value : "borrower"}
          onValueChange={(next) => onRoleChange(doc.id, next)}
        >
          <SelectTrigger aria-label="Кому принадлежит документ" className="h-8 min-w-56 bg-card">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {options.map(([v, text]) => (
              <SelectItem key={v} value={v}>
                {text}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <span className="text-xs text-muted-foreground">
          роль определяет, в какой блок карточки пойдут поля из OCR
        </span>
      </div>

      <iframe
        title={`Документ: ${doc.name}`}
        sandbox=""
        srcDoc={pageHtml}
        className="h-[46vh] w-full rounded-md border border-border bg-white"
      />

      <div className="rounded-md border border-border p-3" data-testid="document-checks">
        <div className="mb-2 text-xs">
          <span className="font-semibold">Сверка с карточкой</span>
          <span className="text-muted-foreground">{` · ${ownerText}`}</span>
        </div>
        {checks.length === 0 ? (
          <p className="text-[13px] text-muted-foreground">нет распознанных данных</p>
        ) : (
          <ul className="flex flex-col gap-1.5">
            {checks.map((check) => {
              const state = lineState(check, doc.id, owner);
              const cardValue = owner.values[check.fieldId] ?? "";
              return (
                <li
                  key={check.fieldId}
                  data-check={check.fieldId}
                  data-state={state}
                  className="flex items-center gap-2 text-[13px]"
                >
                  {stateIcons[state]}
                  <span className="w-[150px] shrink-0 text-muted-foreground">{check.label}</span>
                  <span className="flex min-w-0 flex-1 flex-col">
                    <span className="truncate">{check.docValue}</span>
                    {state === "diff" && (
                      <span className="truncate text-xs text-muted-foreground">
                        {`в карточке: ${cardValue}`}
                      </span>
                    )}
                    {state === "unchecked" && (
                      <span className="text-xs text-[#1864ab]">
                        подставлено из этого документа — проверьте
                      </span>
                    )}
                  </span>
                  {state === "ok" ? (
                    <span className="text-xs text-muted-foreground">совпадает с карточкой</span>
                  ) : owner.fills ? (
                    <Button
                      size="sm"
                      variant="outline"
                      // Confirming keeps the card's value as it stands.
                      onClick={() =>
                        onAccept(
                          check.fieldId,
                          state === "unchecked" ? cardValue : check.docValue,
                          owner.participantId,
                        )
                      }
                    >
                      {actionLabels[state]}
                    </Button>
                  ) : (
                    <span className="text-xs text-muted-foreground">не подставляется</span>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </div>
      <p className="text-xs text-muted-foreground">
        Здесь значения, распознанные в этом файле, сверяются с карточкой владельца документа:
        недостающее можно подставить, отличающееся — принять из документа одним кликом.
        Подставленное из этого файла сверьте со сканом и подтвердите.
      </p>
    </div>
  );
}

export interface DocumentDialogFrameProps extends Omit<DocumentDialogProps, "page"> {
  onClose(): void;
}

/** The dialog around the body: title with the note, "Закрыть" and printing of the preview. */
export function DocumentDialogFrame({ onClose, ...props }: DocumentDialogFrameProps) {
  const { doc, card } = props;
  const page = useDocumentPage(doc, card);
  // What the frame shows, alone, on the print dialog's own printer.
  const print = () => {
    void printPreview(page.styles, page.bodyHtml).catch(() => undefined);
    trackEvent("doc-print", fileExtension(doc.name));
  };
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        aria-describedby={undefined}
        className="max-h-[94vh] overflow-y-auto overflow-x-hidden sm:max-w-3xl"
      >
        <DialogHeader>
          <DialogTitle className="flex flex-wrap items-center gap-2 pr-6 text-base">
            <span className="min-w-0 break-all">{doc.name || "без имени"}</span>
            <span className={doc.status === "ok" ? "badge-green" : "badge-yellow"}>{doc.note}</span>
          </DialogTitle>
        </DialogHeader>
        <DocumentDialog {...props} page={page} />
        {/* Stays in view while the dialog, taller than a small window, scrolls beneath it. */}
        <DialogFooter className="sticky -bottom-6 -mx-6 -mb-6 rounded-b-lg border-t border-border bg-background px-6 py-3">
          <Button variant="outline" onClick={onClose}>
            Закрыть
          </Button>
          <Button onClick={print}>
            <Printer />
            Печать / сохранить как PDF
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
