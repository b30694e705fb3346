// The page of one client: the header with name, phone, fill counters and save state; the
// documents column; the questionnaire with blocks, the selected bank's fields, participants,
// reminders and history; and the readiness of the card for every bank.
//
// The store owns the card. The page reads the card from the store on every store change and
// writes each edit as one field into the store's current values; it keeps no copy of the values
// that a later edit could write back over what a recognised scan has just filled in.
import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { Link, useParams } from "react-router";
import { ArrowLeft, MessageSquare, Printer, Upload } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { banksWithPack, extraCardFields } from "@/lib/catalogue/bankPacks";
import { usePacksReloaded } from "@/lib/catalogue/usePacksReloaded";
import type { ClientCard, Participant, ParticipantRole } from "@/lib/clients/clientCard";
import {
  addParticipant,
  appendHistory,
  changeDocumentOwner,
  findCard,
  removeParticipant,
  setCardValues,
  setParticipantValues,
  subscribeClients,
} from "@/lib/clients/clientStore";
import { fieldLabels, ownerHistoryName, ownerMoveLine } from "@/lib/documents/cardDocuments";
import { errorText, openExternalUrl } from "@/lib/bridge/commandApi";
import { openingCause } from "@/lib/bridge/openFailures";
import { buildCardSummary } from "@/lib/documents/generator";
import { bankCatalogue, cardDefaultBank } from "@/lib/catalogue/bankCatalogue";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import { fileExtension } from "@/lib/format/fileNames";
import { isValidPhone, smsLink } from "@/lib/format/phone";
import { printDocuments } from "@/lib/documents/printing";
import { cardCounters, readyBankCount } from "@/lib/clients/readiness";
import { useBankReadiness } from "@/lib/clients/useBankReadiness";
import { trackEvent } from "@/lib/support/usageEvents";
import { onWindowDrop } from "@/lib/bridge/windowDrops";
import { CardHistory } from "./client/CardHistory";
import { CardReminders } from "./client/CardReminders";
import { ClientNotFound } from "./client/ClientNotFound";
import { CardImports } from "./client/cardImports";
import { DocumentDialogFrame } from "./client/DocumentDialog";
import { DocumentsColumn } from "./client/DocumentsColumn";
import { Questionnaire } from "./client/Questionnaire";
import { ReadinessColumn } from "./client/ReadinessColumn";
import { SaveIndicator } from "./client/SaveIndicator";

/** One empty list for cards without participants, so that what is drawn from it can be kept. */
const noParticipants: readonly Participant[] = [];

function Column({
  label,
  className,
  children,
}: {
  label: string;
  className?: string;
  children: React.ReactNode;
}) {
  return (
    <div
      data-column={label}
      className={`min-w-0 rounded-lg border border-border bg-card p-4 shadow-xs xl:h-full xl:overflow-y-auto ${className ?? ""}`}
    >
      {children}
    </div>
  );
}

function DropOverlay({ busy }: { busy: boolean }) {
  return (
    <div
      data-testid="drop-overlay"
      className="pointer-events-none fixed inset-0 z-[100] flex items-center justify-center bg-background/70"
    >
      <div className="flex max-w-sm flex-col items-center gap-2 rounded-xl border-2 border-dashed border-[#1864ab] bg-card px-8 py-6 text-center shadow-lg">
        <Upload className="size-8 text-[#1864ab]" />
        <div className="font-semibold">Отпустите файлы</div>
        <div className="text-sm text-muted-foreground">
          Добавлю в документы этого клиента и распознаю (pdf, jpg, jpeg, png, tif, tiff)
        </div>
        {busy && <div className="text-sm text-[#1864ab]">Распознаю…</div>}
      </div>
    </div>
  );
}

/** The card of one client; drawn anew (all page state reset) when the route names another. */
function ClientCardView({ card }: { card: ClientCard }) {
  const id = card.id;
  const packReloads = usePacksReloaded();
  const imports = useMemo(() => new CardImports(id), [id]);
  const importState = useSyncExternalStore(imports.subscribe, imports.getState);
  const [selectedBank, setSelectedBank] = useState(cardDefaultBank.id);
  const [openDocumentId, setOpenDocumentId] = useState<string | null>(null);

  useEffect(() => {
    imports.start();
    return () => imports.stop();
  }, [imports]);

  useEffect(() => {
    let remove: (() => void) | undefined;
    let gone = false;
    void onWindowDrop(imports.onDropEvent).then((stop) => {
      if (gone) stop();
      else remove = stop;
    });
    return () => {
      gone = true;
      remove?.();
    };
  }, [imports]);

  const handleFieldChange = useCallback(
    (fieldId: string, value: string) => setCardValues(id, { [fieldId]: value }),
    [id],
  );
  const handleParticipantFieldChange = useCallback(
    (participantId: string, fieldId: string, value: string) =>
      setParticipantValues(id, participantId, { [fieldId]: value }),
    [id],
  );
  const handleAddParticipant = useCallback(
    (role: ParticipantRole) => void addParticipant(id, role),
    [id],
  );
  const handleRemoveParticipant = useCallback(
    (participantId: string) => removeParticipant(id, participantId),
    [id],
  );

  // A value the broker accepts beside its scan, one at a time in the document dialog, is the
  // broker's own: checked against the document as it is written in. Only bulk filling (the
  // import, "Принять из OCR") leaves values marked for checking.
  const acceptFromDocument = (fieldId: string, value: string, participantId?: string) => {
    const label = fieldById(fieldId)?.label ?? fieldId;
    const current = findCard(id);
    const owner =
      participantId === undefined
        ? current?.values
        : current?.instances?.find((p) => p.id === participantId)?.values;
    if (!owner) return;
    const confirming = owner[fieldId] === value;
    if (participantId === undefined) setCardValues(id, { [fieldId]: value });
    else setParticipantValues(id, participantId, { [fieldId]: value });
    if (confirming) {
      appendHistory(id, `Поле «${label}» проверено по документу`);
      toast.success(`«${label}» проверено по документу`);
      return;
    }
    appendHistory(id, `Поле «${label}» принято из документа`);
    toast.success(`«${label}» обновлено из документа`);
  };

  // The document goes to another owner, and the values it put on the card go with it.
  const handleDocumentRoleChange = (docId: string, value: string) => {
    const current = findCard(id);
    const before = current?.docs.find((d) => d.id === docId);
    if (!current || !before) return;
    const participants = current.instances ?? [];
    let role: ClientCard["docs"][number]["role"] = "borrower";
    let personRef: string | undefined;
    if (value.startsWith("instance:")) {
      const participant = participants.find((p) => p.id === value.slice("instance:".length));
      if (participant) {
        role = participant.role;
        personRef = participant.id;
      }
    } else if (value === "object" || value === "other") {
      role = value;
    }
    const move = changeDocumentOwner(id, docId, { role, personRef });
    if (!move) return;
    const line = ownerMoveLine(
      before.name,
      ownerHistoryName(before, participants),
      ownerHistoryName({ role, personRef }, participants),
      move.taken,
      move.given,
    );
    if (line) appendHistory(id, line);
    const given = fieldLabels(Object.keys(move.given));
    const takenOnly = fieldLabels(Object.keys(move.taken).filter((key) => !(key in move.given)));
    const said = [
      given.length > 0
        ? `Подставлено новому владельцу: ${given.join(", ")} — сверьте со сканом`
        : "",
      takenOnly.length > 0 ? `Убрано у прежнего владельца: ${takenOnly.join(", ")}` : "",
    ].filter((part) => part !== "");
    toast.success("Роль документа обновлена", {
      description:
        said.length > 0
          ? said.join(". ")
          : role === "borrower"
            ? "Данные пойдут заёмщику"
            : "При следующем распознавании поля подставятся в этот блок",
    });
  };

  const printSummary = () => {
    trackEvent("print-summary");
    printDocuments([buildCardSummary(card, card.instances ?? [])]).catch((reason) =>
      toast.error("Не удалось напечатать сводку", { description: errorText(reason) }),
    );
  };

  const counters = cardCounters(card);
  const readiness = useBankReadiness(card);
  const bank = bankCatalogue.find((b) => b.id === selectedBank) ?? bankCatalogue[0];
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the packs' reload count stands for the registry
  const bankFields = useMemo(() => extraCardFields(bank.id), [bank.id, packReloads]);
  const openDocument = card.docs.find((d) => d.id === openDocumentId);
  // The SMS button opens only the one number the phone writes; a phone the program cannot read
  // so is shown when it passes as a number, without a button. Both read the whole phone text,
  // which may be long (pasted, or brought by a restored copy): they run when the phone changes,
  // not at every render of the card.
  const { sms, phoneShown } = useMemo(() => {
    const link = smsLink(card.phone);
    return { sms: link, phoneShown: link !== null || isValidPhone(card.phone) };
  }, [card.phone]);

  return (
    <div className="flex h-full min-w-0 flex-col">
      <header className="flex flex-wrap items-center gap-3 px-6 py-3">
        <Button asChild variant="ghost" size="icon-sm">
          <Link to="/kanban" aria-label="Назад на канбан">
            <ArrowLeft />
          </Link>
        </Button>
        <h1 className="min-w-0 max-w-[28rem] truncate text-xl font-semibold">{card.name}</h1>
        {phoneShown && (
          <span className="flex items-center gap-1 text-sm text-muted-foreground">
            {card.phone}
            {sms !== null && (
              <Button
                variant="ghost"
                size="icon-sm"
                title="Отправить SMS (системное приложение)"
                aria-label="Отправить SMS"
                onClick={() => {
                  trackEvent("sms-open");
                  openExternalUrl(sms).catch((reason: unknown) =>
                    toast.error("Не удалось открыть SMS-приложение", {
                      description: openingCause(reason),
                    }),
                  );
                }}
              >
                <MessageSquare />
              </Button>
            )}
          </span>
        )}
        <span className="badge-gray">{`поля ${counters.filled}/${counters.total}`}</span>
        <span className="badge-green">{`банки готово ${readyBankCount(readiness)}/${banksWithPack().length}`}</span>
        <SaveIndicator />
        <div className="ml-auto flex items-center gap-2">
          <Button
            variant="outline"
            title="Печать сводки: core + заполненные расширенные поля + участники сделки"
            onClick={printSummary}
          >
            <Printer />
            Печать сводки
          </Button>
          <Button asChild>
            <Link to={`/client/${id}/generate`}>Сгенерировать пакет</Link>
          </Button>
        </div>
      </header>

      <div className="min-h-0 flex-1 overflow-y-auto xl:overflow-hidden">
        <div className="grid items-start gap-4 p-4 lg:grid-cols-[280px_minmax(0,1fr)] xl:h-full xl:grid-cols-[280px_minmax(0,1fr)_368px] xl:items-stretch">
          <Column label="documents">
            <DocumentsColumn
              card={card}
              imports={importState}
              onOpenDocument={(doc) => {
                setOpenDocumentId(doc.id);
                trackEvent("doc-open", fileExtension(doc.name));
              }}
              onPickAndImport={() => void imports.pickAndImport()}
              onAcceptFromOcr={() => imports.acceptFromOcr()}
              onScanFolder={() => void imports.scanClientFolder(false)}
            />
          </Column>
          <Column label="questionnaire" className="lg:row-span-2 xl:row-span-1">
            <div className="-mb-2 flex items-baseline justify-between gap-3">
              <h2 className="text-sm font-semibold">Анкетные данные</h2>
              <span className="text-[11px] text-muted-foreground">
                жёлтое = нет данных · голубое = проверить
              </span>
            </div>
            <Questionnaire
              values={card.values}
              marks={card.fromDocuments}
              confirmed={card.confirmedSamples}
              participants={card.instances ?? noParticipants}
              bankFields={bankFields}
              bankName={bank.name}
              onChange={handleFieldChange}
              onParticipantChange={handleParticipantFieldChange}
              onAddParticipant={handleAddParticipant}
              onRemoveParticipant={handleRemoveParticipant}
            />
            <h3 className="micro mb-2 mt-5">НАПОМИНАНИЯ</h3>
            <CardReminders card={card} />
            <p className="mt-5 text-xs text-muted-foreground">
              Жёлтое поле — данных нет (уточнить у клиента), голубое — подставлено из документов
              (проверить). Готовность банков в правой колонке пересчитывается сразу после правки.
            </p>
            <h3 className="micro mb-2 mt-5">История карточки</h3>
            <CardHistory history={card.history} />
          </Column>
          <Column label="readiness">
            <ReadinessColumn
              clientName={card.name}
              readiness={readiness}
              selectedBank={bank.id}
              onSelectBank={setSelectedBank}
            />
          </Column>
        </div>
      </div>

      {openDocument && (
        <DocumentDialogFrame
          doc={openDocument}
          card={card}
          onAccept={acceptFromDocument}
          onRoleChange={handleDocumentRoleChange}
          onClose={() => setOpenDocumentId(null)}
        />
      )}
      {importState.dragOver && <DropOverlay busy={importState.busy} />}
    </div>
  );
}

export default function ClientPage() {
  const { id = "" } = useParams();
  const card = useSyncExternalStore(subscribeClients, () => findCard(id));
  if (!card) return <ClientNotFound />;
  return <ClientCardView key={id} card={card} />;
}
