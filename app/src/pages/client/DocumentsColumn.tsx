// The card's documents column: one row per imported document with its recognition state and
// owner, the import button, "Принять из OCR" for the last recognised values, and the client's
// folder on disk.
import { FileText, FolderOpen, LoaderCircle, RefreshCw, Upload } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { documentOwnerLabel, fieldLabels } from "@/lib/documents/cardDocuments";
import { acceptableKeys } from "@/lib/clients/documentValues";
import type { CardDocument, ClientCard } from "@/lib/clients/clientCard";
import { openInExplorer } from "@/lib/bridge/commandApi";
import { folderNotShown } from "@/lib/bridge/openFailures";
import type { ImportState } from "./cardImports";

export interface DocumentsColumnProps {
  card: ClientCard;
  imports: ImportState;
  onOpenDocument(doc: CardDocument): void;
  onPickAndImport(): void;
  onAcceptFromOcr(): void;
  onScanFolder(): void;
}

const folderText =
  "Документы клиента сохраняются в эту папку. Новые файлы (положили мимо приложения) подхватываются автоматически при открытии карточки — или кнопкой «Считать папку». Расположение зависит от вашего выбора: можно указать обычную папку или папку в облаке — тогда файлы будут синхронизироваться с ним автоматически. Для запроса клиенту используйте кнопку «Запросить недостающее» — текст сформируется сам.";

export function DocumentsColumn({
  card,
  imports,
  onOpenDocument,
  onPickAndImport,
  onAcceptFromOcr,
  onScanFolder,
}: DocumentsColumnProps) {
  const participants = card.instances ?? [];
  // Only what a click would take in: the offer goes once nothing is left to accept.
  const ocrKeys =
    imports.lastExtraction && imports.lastDocumentId !== undefined
      ? acceptableKeys(card, imports.lastDocumentId, imports.lastExtraction)
      : [];
  const occupied = imports.busy || imports.picking;

  return (
    <section aria-label="Документы" className="flex flex-col gap-3">
      <h2 className="text-sm font-semibold">Документы</h2>
      {card.docs.length === 0 ? (
        <p className="text-xs text-muted-foreground">документов пока нет</p>
      ) : (
        <ul data-testid="card-documents" className="flex flex-col gap-1.5">
          {card.docs.map((doc, index) => {
            const owner = documentOwnerLabel(doc, participants);
            return (
              <li key={`${doc.id}-${index}`}>
                <button
                  type="button"
                  title="Открыть документ для чтения и сверки"
                  data-document-status={doc.status}
                  onClick={() => onOpenDocument(doc)}
                  className="flex w-full items-stretch gap-2 overflow-hidden rounded-md border border-border bg-card text-left transition-colors hover:bg-accent"
                >
                  <span
                    aria-hidden="true"
                    className="w-1 shrink-0"
                    style={{ background: doc.status === "ok" ? "#12b886" : "#fab005" }}
                  />
                  <FileText className="mt-2 size-4 shrink-0 text-muted-foreground" />
                  <span className="min-w-0 flex-1 py-1.5 pr-2">
                    <span className="flex items-center gap-1.5">
                      <span className="truncate text-[13px] font-medium">
                        {doc.name || "без имени"}
                      </span>
                      {owner && <span className="badge-blue shrink-0">{owner}</span>}
                    </span>
                    {/* Up to three lines: a scan read in part says so after the outcome
                        ("… · распознаны страницы 1–3 из 50 · OCR · …"); the dialog shows the
                        whole of a longer note. */}
                    <span
                      data-document-note
                      title={doc.note}
                      className="line-clamp-3 break-words text-[11px] text-muted-foreground"
                    >
                      {doc.note}
                    </span>
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}

      <Button
        variant="outline"
        className="h-auto min-h-9 w-full justify-start whitespace-normal py-2 text-left"
        disabled={occupied}
        onClick={onPickAndImport}
      >
        <Upload className={imports.busy ? "animate-pulse" : undefined} />
        {imports.busy ? "Импорт и OCR…" : "Импорт файла (PDF/фото) + OCR"}
      </Button>
      {ocrKeys.length > 0 && (
        <button
          type="button"
          data-testid="accept-from-ocr"
          onClick={onAcceptFromOcr}
          className="rounded-md px-3 py-2 text-left text-xs font-medium text-[#1864ab] transition-opacity hover:opacity-80"
          style={{ background: "#e7f5ff" }}
        >
          Принять из OCR: {fieldLabels(ocrKeys).join(", ")}
        </button>
      )}

      {card.folderLink && (
        <div className="mt-1 flex flex-col gap-2 rounded-md border border-border bg-secondary/50 p-3">
          <div className="text-xs font-semibold">Папка клиента</div>
          <div className="break-all font-mono text-[11px]">{card.folderLink}</div>
          <div className="flex flex-wrap gap-2">
            <Button
              variant="outline"
              size="sm"
              onClick={() => {
                openInExplorer(card.folderLink!).catch((reason: unknown) => {
                  const notice = folderNotShown(reason);
                  toast.error(notice.title, { description: notice.description });
                });
              }}
            >
              <FolderOpen />
              Открыть папку
            </Button>
            <Button variant="outline" size="sm" disabled={occupied} onClick={onScanFolder}>
              {imports.busy ? <LoaderCircle className="animate-spin" /> : <RefreshCw />}
              {imports.busy ? "Распознаю…" : "Считать папку"}
            </Button>
          </div>
          <p className="text-[11px] leading-snug text-muted-foreground">{folderText}</p>
        </div>
      )}
    </section>
  );
}
