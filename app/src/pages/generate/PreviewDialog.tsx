// The preview of one generated document: the page as it prints, inside a frame of its own, with
// the core fields of the card to correct and a print of that document alone. The frame is
// sandboxed without scripts and without an origin of its own: nothing inside it can reach the
// page or the core, so the page prints the document itself.
import { PenLine, Printer } from "lucide-react";

import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { docStyles, wrapDocHtml, type GeneratedDoc } from "@/lib/documents/generator";
import { printPreview } from "@/lib/documents/printing";
import { coreFieldDefaults } from "@/lib/catalogue/coreFieldDefaults";

// On screen the page gets the margins that paper gives it; printing keeps the document's own.
const screenMargins = "<style>@media screen { body { padding: 28px 32px; } }</style>";

function previewHtml(doc: GeneratedDoc): string {
  return wrapDocHtml(doc).replace("</head>", `${screenMargins}</head>`);
}

export interface PreviewDialogProps {
  doc: GeneratedDoc | null;
  /** The edit values by field id while editing; null when not editing. */
  edits: Readonly<Record<string, string>> | null;
  onClose(): void;
  onStartEdit(): void;
  onEdit(fieldId: string, value: string): void;
  onCancelEdit(): void;
  onSaveEdits(): void;
  onPrinted(): void;
}

export function PreviewDialog(props: PreviewDialogProps) {
  const { doc, edits } = props;
  const editing = edits !== null;

  // Only this document, on the print dialog's own printer.
  const print = () => {
    if (!doc) return;
    void printPreview(docStyles, doc.bodyHtml).catch(() => undefined);
    props.onPrinted();
  };

  return (
    <Dialog open={doc !== null} onOpenChange={(open) => !open && props.onClose()}>
      <DialogContent className="max-h-[94vh] overflow-y-auto sm:max-w-[920px]">
        <DialogHeader>
          <DialogTitle className="flex flex-wrap items-center gap-2 pr-6 text-base">
            {doc?.title}
            {doc?.marked && <span className="badge-yellow">с пометками</span>}
          </DialogTitle>
        </DialogHeader>
        {doc && (
          <iframe
            title={doc.title}
            sandbox=""
            srcDoc={previewHtml(doc)}
            className="h-[46vh] w-full rounded-md border border-border bg-white"
          />
        )}
        {editing && (
          <div className="flex flex-col gap-3">
            <div className="rounded-md border border-[#74c0fc] bg-[#e7f5ff] px-3 py-2 text-sm text-[#1864ab]">
              Правки попадут в карточку клиента и во все документы пакета
            </div>
            <div className="grid gap-x-4 gap-y-2.5 sm:grid-cols-2">
              {coreFieldDefaults.map((field) => (
                <div key={field.id} className="flex flex-col gap-1">
                  <Label htmlFor={`edit-${field.id}`} className="text-xs text-muted-foreground">
                    {field.label}
                  </Label>
                  <Input
                    id={`edit-${field.id}`}
                    value={edits[field.id] ?? ""}
                    placeholder="нет данных"
                    onChange={(event) => props.onEdit(field.id, event.target.value)}
                  />
                </div>
              ))}
            </div>
            <p className="text-xs text-muted-foreground">
              ФИО, телефон и объект правятся в карточке клиента — здесь анкетные поля банка.
            </p>
          </div>
        )}
        <DialogFooter>
          {editing ? (
            <>
              <Button variant="outline" onClick={props.onCancelEdit}>
                Отмена
              </Button>
              <Button onClick={props.onSaveEdits}>Сохранить изменения</Button>
            </>
          ) : (
            <>
              <Button variant="outline" onClick={props.onClose}>
                Закрыть
              </Button>
              <Button variant="outline" onClick={props.onStartEdit}>
                <PenLine />
                Внести изменения
              </Button>
              <Button onClick={print}>
                <Printer />
                Печать / в PDF
              </Button>
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
