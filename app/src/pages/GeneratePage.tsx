// The generation page: the broker chooses the banks and the format of a client's package, builds
// it, reads and corrects the documents in a preview, prints the whole package on the chosen
// printer and gets each bank's application form as a PDF in the client's output folder. A
// complete package moves an early deal to "Пакет готов"; a draft leaves the stage alone.
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { Link, useParams } from "react-router";
import { ArrowLeft, Printer } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Progress } from "@/components/ui/progress";
import { BANKPACKS_EVENT } from "@/lib/catalogue/bankPacks";
import { firstWord, type ClientCard } from "@/lib/clients/clientCard";
import {
  appendHistory,
  changeStage,
  findCard,
  setCardValues,
  subscribeClients,
} from "@/lib/clients/clientStore";
import { errorText, generateClientPdf, openInExplorer } from "@/lib/bridge/commandApi";
import { buildPackage, docsPerBank, type GeneratedDoc } from "@/lib/documents/generator";
import { bankCatalogue, stageLabel, type BankInfo } from "@/lib/catalogue/domain";
import {
  canPickFolder,
  forgetFolderHandle,
  loadFolderHandle,
  pickExportFolder,
  saveFolderHandle,
  writePackageToFolder,
  type ExportFolder,
} from "@/lib/documents/folderExport";
import { printDocuments } from "@/lib/documents/printing";
import { allSelectedOk, bankReadiness } from "@/lib/clients/readiness";
import { trackEvent } from "@/lib/support/usageEvents";
import { cn } from "@/lib/format/classNames";
import { ClientNotFound } from "./client/ClientNotFound";
import { BankRow } from "./generate/BankRow";
import { FolderBox, type NamedFolder } from "./generate/FolderBox";
import {
  PROGRESS_STEP_MS,
  buildSteps,
  chosenBanks,
  fileNameOf,
  folderOf,
  hasPack,
  isFormed,
  loadBankSelection,
  packageHistoryLine,
  pdfRequest,
  progressPercent,
  saveBankSelection,
  stageAfterPackage,
  type BankSelection,
} from "./generate/generateRules";
import { PreviewDialog } from "./generate/PreviewDialog";

type RunState = "idle" | "running" | "done";
/** How a build ended: the stage was moved, kept (a deal further on), or left for a draft. */
type Outcome = "moved" | "kept" | "blocked";
type Folder = ExportFolder & NamedFolder;

/** The route "/client/:id/generate": a fresh page state for every client. */
export default function GeneratePage() {
  const { id = "" } = useParams();
  return <GenerateView key={id} clientId={id} />;
}

function FormatOption(props: { on: boolean; title: string; onSelect(): void }) {
  return (
    <button
      type="button"
      aria-pressed={props.on}
      onClick={props.onSelect}
      className={cn(
        "flex w-full items-center gap-2.5 rounded-md border px-3 py-2 text-left text-sm transition-colors",
        props.on
          ? "border-[#40c057] bg-[#ebfbee] font-semibold text-[#2b8a3e]"
          : "border-border bg-card hover:bg-accent",
      )}
    >
      <span
        aria-hidden="true"
        className={cn(
          "flex size-4 shrink-0 items-center justify-center rounded-full border-2",
          props.on ? "border-[#2b8a3e]" : "border-input",
        )}
      >
        {props.on && <span className="size-2 rounded-full bg-[#2b8a3e]" />}
      </span>
      {props.title}
    </button>
  );
}

/** Sends the PDF requests of a build together and reports them once every answer is in. */
async function writePdfs(card: ClientCard, banks: readonly BankInfo[], openFolder: boolean) {
  const answers = await Promise.allSettled(
    banks.map((bank) => generateClientPdf(pdfRequest(card, bank))),
  );
  const paths = answers.flatMap((a) => (a.status === "fulfilled" ? [String(a.value)] : []));
  const failure = answers.find((a) => a.status === "rejected");
  if (paths.length > 0) {
    toast.success(`PDF-бланков сохранено: ${paths.length}`, {
      description: paths.map(fileNameOf).join(", "),
    });
    const folder = openFolder ? folderOf(paths[0]) : null;
    if (folder !== null) {
      openInExplorer(folder).catch((reason: unknown) =>
        toast.error("Папка не найдена", { description: errorText(reason) }),
      );
    }
  }
  if (failure) {
    toast.error("PDF не сформирован", { description: errorText(failure.reason) });
  }
}

function GenerateView({ clientId }: { clientId: string }) {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const [selection, setSelection] = useState<BankSelection>(() => loadBankSelection(clientId));
  const [openFolder, setOpenFolder] = useState(true);
  const [runState, setRunState] = useState<RunState>("idle");
  const [counter, setCounter] = useState(0);
  const [docs, setDocs] = useState<GeneratedDoc[]>([]);
  const [resultText, setResultText] = useState("");
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [preview, setPreview] = useState<GeneratedDoc | null>(null);
  const [edits, setEdits] = useState<Record<string, string> | null>(null);
  const editStart = useRef<Record<string, string>>({});
  const [folder, setFolder] = useState<Folder | null>(null);
  const [awaiting, setAwaiting] = useState<Folder | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const finished = useRef(false);
  // What the build's end reads: the choices as they stand when the last step is over.
  const latest = useRef({ selection, openFolder, folder });
  useEffect(() => {
    latest.current = { selection, openFolder, folder };
  }, [selection, openFolder, folder]);

  const card = findCard(clientId);
  const chosen = chosenBanks(selection.selected);
  const canPick = canPickFolder();

  useEffect(() => {
    const unsubscribe = subscribeClients(rerender);
    window.addEventListener(BANKPACKS_EVENT, rerender);
    return () => {
      unsubscribe();
      window.removeEventListener(BANKPACKS_EVENT, rerender);
      window.clearInterval(timer.current);
    };
  }, []);

  useEffect(() => {
    if (!canPickFolder()) return;
    let alive = true;
    void loadFolderHandle().then((state) => {
      if (!alive) return;
      setFolder(state.handle as Folder | null);
      setAwaiting(state.needPrompt as Folder | null);
    });
    return () => {
      alive = false;
    };
  }, []);

  const choose = (selected: Record<string, boolean>, marked: boolean) => {
    setSelection({ selected, marked });
    saveBankSelection(clientId, selected, marked);
  };

  const finishBuild = useCallback(() => {
    const current = findCard(clientId);
    if (!current) return;
    const { selection: chosenNow, openFolder: openNow, folder: folderNow } = latest.current;
    const banks = chosenBanks(chosenNow.selected);
    const built = buildPackage(current, banks, chosenNow.marked);
    setDocs(built);
    setRunState("done");
    setExpanded(banks[0]?.id ?? null);

    const complete = allSelectedOk(banks.map((bank) => bankReadiness(current.values, bank)));
    const stage = stageAfterPackage(current.stage);
    setOutcome(complete ? (stage === current.stage ? "kept" : "moved") : "blocked");
    if (complete && stage !== current.stage) changeStage(clientId, stage);
    appendHistory(clientId, packageHistoryLine(complete, built.length, banks.length));
    if (!complete) {
      toast.warning("Черновой пакет — этап «Пакет готов» не выставлен", {
        description:
          "У выбранных банков не хватает обязательных полей. Заполните данные и сформируйте пакет заново.",
      });
    }

    void writePdfs(findCard(clientId) ?? current, banks, openNow);

    const surname = firstWord(current.name);
    if (folderNow) {
      writePackageToFolder(folderNow, surname, built).then(
        (count) => {
          if (count < 0) {
            trackEvent("folder-denied");
            setResultText("");
            toast.error("Нет доступа к папке — разрешите запись и повторите");
            return;
          }
          trackEvent("files-written", String(count));
          setResultText(`${folderNow.name ?? ""}/Клиенты_${surname} — ${count} файлов`);
          toast.success(
            `Пакет записан в папку: ${count} файлов`,
            openNow
              ? { description: "В продукте сейчас открылся бы файловый менеджер на этой папке." }
              : {},
          );
        },
        () => undefined, // a failing write keeps what was written; the page says nothing
      );
    } else {
      trackEvent("package-built", String(built.length));
      setResultText(
        `${built.length} документов готовы — нажмите на банк ниже, чтобы посмотреть (папка не привязана)`,
      );
      toast.success(`Пакет сформирован: ${built.length} документов`, {
        description:
          "Автоскачивания нет — разверните банк и откройте документ. Печать и запись в папку — по вашему нажатию.",
      });
    }
  }, [clientId]);

  const startBuild = () => {
    if (runState === "running" || chosen.length === 0) return;
    trackEvent("generate", chosen.map((bank) => bank.id).join(","));
    finished.current = false;
    setRunState("running");
    setCounter(0);
    const steps = buildSteps(chosen.length);
    let count = 0;
    window.clearInterval(timer.current);
    timer.current = window.setInterval(() => {
      count += 1;
      setCounter(count);
      if (count >= steps && !finished.current) {
        finished.current = true;
        window.clearInterval(timer.current);
        finishBuild();
      }
    }, PROGRESS_STEP_MS);
  };

  const chooseFormat = (marked: boolean) => {
    choose(selection.selected, marked);
    const current = findCard(clientId);
    if (runState === "done" && current) setDocs(buildPackage(current, chosen, marked));
  };

  const toggleBank = (bank: BankInfo) =>
    choose(
      { ...selection.selected, [bank.id]: selection.selected[bank.id] !== true },
      selection.marked,
    );

  const selectWhere = (test: (bank: BankInfo) => boolean) => {
    const selected: Record<string, boolean> = {};
    for (const bank of bankCatalogue) selected[bank.id] = test(bank);
    choose(selected, selection.marked);
  };

  const printPackage = () => {
    if (docs.length === 0) return;
    trackEvent("print", String(docs.length));
    void printDocuments(docs).catch(() => undefined);
  };

  const bindFolder = async () => {
    const picked = (await pickExportFolder()) as Folder | null;
    if (!picked) return;
    setFolder(picked);
    void saveFolderHandle(picked);
    trackEvent("folder-bind");
    toast.success(`Папка привязана: ${picked.name ?? ""}`, {
      description:
        "Файлы пакета будут записываться туда. Привязка сохранится после перезагрузки — доступ подтвердится одним кликом.",
    });
  };

  const confirmFolder = async () => {
    const handle = awaiting;
    if (!handle) return;
    let granted = false;
    try {
      granted =
        typeof handle.requestPermission === "function" &&
        (await handle.requestPermission({ mode: "readwrite" })) === "granted";
    } catch {
      granted = false;
    }
    setAwaiting(null);
    if (granted) {
      setFolder(handle);
      toast.success(`Доступ к папке «${handle.name ?? ""}» подтверждён`);
    } else {
      toast.info("Доступ не подтверждён — привяжите папку заново");
    }
  };

  const unbindFolder = () => {
    setFolder(null);
    void forgetFolderHandle();
  };

  const openDoc = (doc: GeneratedDoc) => {
    trackEvent("gen-doc-open");
    setEdits(null);
    setPreview(doc);
  };

  const startEdit = () => {
    const values = { ...(findCard(clientId)?.values ?? {}) };
    editStart.current = values;
    setEdits(values);
  };

  // Only the fields changed in the dialog are written, into the card as it stands now.
  const saveDocEdits = () => {
    if (!edits) return;
    const changes: Record<string, string> = {};
    for (const [fieldId, value] of Object.entries(edits)) {
      if (value !== (editStart.current[fieldId] ?? "")) changes[fieldId] = value;
    }
    if (Object.keys(changes).length > 0) setCardValues(clientId, changes);
    const current = findCard(clientId);
    if (current) {
      const rebuilt = buildPackage(current, chosen, selection.marked);
      setDocs(rebuilt);
      setPreview((shown) => rebuilt.find((d) => d.fileName === shown?.fileName) ?? shown);
    }
    setEdits(null);
    trackEvent("doc-edited");
    toast.success("Изменения сохранены — документы пересобраны", {
      description: "Правка записана в карточку клиента и попала во все документы пакета.",
    });
  };

  if (!card) return <ClientNotFound />;

  const running = runState === "running";
  const done = runState === "done";
  const withPack = bankCatalogue.filter(hasPack);
  const toCheck = chosen.filter((bank) => bankReadiness(card.values, bank).state !== "ready");
  const expectedCount = chosen.reduce((sum, bank) => sum + docsPerBank(bank), 0);
  const percent = progressPercent(done, counter, chosen.length);
  const surname = firstWord(card.name);
  const blocked = outcome === "blocked";

  return (
    <div className="h-full overflow-y-auto">
      <header className="flex items-center gap-3 px-6 py-4">
        <Link
          to={`/client/${clientId}`}
          aria-label="Назад к карточке клиента"
          className="rounded-md p-1.5 text-muted-foreground hover:bg-accent hover:text-foreground"
        >
          <ArrowLeft size={18} />
        </Link>
        <h1 className="min-w-0 truncate text-xl font-semibold">Пакет документов · {card.name}</h1>
      </header>

      <div className="flex flex-col gap-6 px-6 pb-8 pt-5 lg:grid lg:grid-cols-[336px_minmax(0,1fr)] lg:items-start">
        <div className="flex flex-col gap-5">
          <button
            type="button"
            onClick={startBuild}
            disabled={running || chosen.length === 0}
            className="stamp flex h-[74px] flex-col items-center justify-center rounded-xl bg-primary text-white shadow-md transition-opacity disabled:opacity-50"
          >
            <span className="text-lg font-bold">
              {running ? "ФОРМИРУЮ…" : done ? "✓ ГОТОВО — повторить" : "⚡ СФОРМИРОВАТЬ"}
            </span>
            <span className="text-xs font-normal tracking-normal opacity-80">
              все анкеты и согласия
            </span>
          </button>

          {runState === "idle" && toCheck.length > 0 && (
            <p className="rounded-md border border-[#fab005]/50 bg-[#fff9db] px-3 py-2 text-xs leading-5 text-[#7a5b00]">
              ⚠ Проверьте: у {toCheck.length} выбранных банков не все данные заполнены или значения
              подставлены автоматически — {toCheck.map((bank) => bank.name).join(", ")}. Пакет
              сформируется, незаполненные поля останутся пустыми.
            </p>
          )}

          <section className="flex flex-col gap-2">
            <h2 className="micro">Формат вывода</h2>
            <FormatOption
              on={!selection.marked}
              title="Веллумарк — для банка"
              onSelect={() => chooseFormat(false)}
            />
            <FormatOption
              on={selection.marked}
              title="С пометками — для проверки"
              onSelect={() => chooseFormat(true)}
            />
          </section>

          <FolderBox
            canPick={canPick}
            bound={folder}
            awaiting={awaiting}
            onBind={() => void bindFolder()}
            onConfirm={() => void confirmFolder()}
            onUnbind={unbindFolder}
          />

          <section className="flex flex-col gap-2">
            <h2 className="micro">После формирования</h2>
            <label className="flex items-center gap-2 text-sm">
              <input
                type="checkbox"
                checked={openFolder}
                onChange={(event) => setOpenFolder(event.target.checked)}
                className="size-4 accent-[#2b8a3e]"
              />
              Открыть папку
            </label>
          </section>

          {runState !== "idle" && (
            <div className="flex flex-col gap-1.5" data-testid="build-progress">
              <div className="flex justify-between text-xs text-muted-foreground">
                <span>{done ? "пакет готов" : `банк ${counter + 1} из ${chosen.length}`}</span>
                <span>{percent}%</span>
              </div>
              <Progress value={percent} />
            </div>
          )}

          <Button variant="outline" disabled={!done || docs.length === 0} onClick={printPackage}>
            <Printer />
            Печать всего пакета ({done ? docs.length : expectedCount} файлов)
          </Button>
        </div>

        <div className="flex min-w-0 flex-col gap-3">
          <div>
            <h2 className="text-base font-semibold">
              Банки пакета — {withPack.length} подключено · {bankCatalogue.length - withPack.length}{" "}
              в работе
            </h2>
            <p className="text-xs text-muted-foreground">
              выбрано {chosen.length} из {withPack.length} · запоминается для клиента
            </p>
          </div>
          <div className="flex flex-wrap gap-2">
            <Button
              variant="outline"
              size="sm"
              disabled={running}
              onClick={() => selectWhere(hasPack)}
            >
              Выбрать все
            </Button>
            <Button
              variant="outline"
              size="sm"
              disabled={running}
              onClick={() =>
                selectWhere(
                  (bank) => hasPack(bank) && bankReadiness(card.values, bank).state === "ready",
                )
              }
            >
              Только готовые
            </Button>
            <Button
              variant="outline"
              size="sm"
              disabled={running}
              onClick={() => selectWhere(() => false)}
            >
              Сбросить
            </Button>
          </div>

          <ul className="flex flex-col gap-1.5" aria-label="Банки пакета">
            {bankCatalogue.map((bank) => {
              const selected = selection.selected[bank.id] === true;
              const position = chosen.indexOf(bank);
              const bankDocs =
                done && selected ? docs.filter((doc) => doc.bankName === bank.name) : [];
              return (
                <BankRow
                  key={bank.id}
                  bank={bank}
                  state={bankReadiness(card.values, bank).state}
                  selected={selected}
                  available={hasPack(bank) && !running}
                  formed={position >= 0 && isFormed(runState, counter, position)}
                  docs={bankDocs}
                  expanded={expanded === bank.id}
                  onToggle={() => toggleBank(bank)}
                  onExpand={() => setExpanded((shown) => (shown === bank.id ? null : bank.id))}
                  onOpenDoc={openDoc}
                />
              );
            })}
          </ul>

          {done ? (
            <div
              data-testid="build-result"
              className={cn(
                "flex flex-col gap-1.5 rounded-lg border px-4 py-3 text-sm",
                blocked
                  ? "border-[#fab005]/60 bg-[#fff9db] text-[#7a5b00]"
                  : "border-[#8ce99a] bg-[#ebfbee] text-[#1b4332]",
              )}
            >
              <div className="font-semibold">
                {blocked && "Черновой пакет · "}
                {resultText !== "" ? resultText : `${surname} — ${docs.length} документов`}
                {selection.marked && " · формат «с пометками»"}
              </div>
              <p className="text-xs leading-5">
                Нажмите на банк выше — под ним откроются сгенерированные документы. Клик по
                документу — чтение в окне, оттуда же «Внести изменения» или печать. В новые вкладки
                ничего не открывается, файлы сами никуда не уходят.
              </p>
              <p className="text-xs leading-5">
                {blocked
                  ? "Обязательные поля не заполнены — этап «Пакет готов» не выставлен. Заполните данные и сформируйте пакет заново. Подписи и даты на бланках остаются пустыми."
                  : outcome === "kept"
                    ? `Подписи и даты остаются пустыми — подписываются от руки на бумаге. Клиент остаётся на этапе «${stageLabel(card.stage)}».`
                    : "Подписи и даты остаются пустыми — подписываются от руки на бумаге. Клиент перемещён в колонку «Пакет готов»."}
              </p>
            </div>
          ) : (
            <p className="text-xs leading-5 text-muted-foreground">
              Банк с жёлтым статусом не блокирует печать остальных — пакет собирается из того, что
              готово. Банки из очереди подключатся обновлением библиотеки анкет.
            </p>
          )}
        </div>
      </div>

      <PreviewDialog
        doc={preview}
        edits={edits}
        onClose={() => {
          setPreview(null);
          setEdits(null);
        }}
        onStartEdit={startEdit}
        onEdit={(fieldId, value) =>
          setEdits((current) => ({ ...(current ?? {}), [fieldId]: value }))
        }
        onCancelEdit={() => setEdits(null)}
        onSaveEdits={saveDocEdits}
        onPrinted={() => trackEvent("gen-doc-print")}
      />
    </div>
  );
}
