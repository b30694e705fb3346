// The generation page: the broker chooses the banks and the format of a client's package, builds
// it, reads and corrects the documents in a preview, prints the whole package on the chosen
// printer and gets each bank's application form as a PDF in the client's output folder. A
// complete package moves an early deal to "Пакет готов"; a draft leaves the stage alone. Each job
// has its hook under generate/; this component puts them together and draws the page.
import { useState, useSyncExternalStore } from "react";
import { Link, useParams } from "react-router";
import { ArrowLeft } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Progress } from "@/components/ui/progress";
import { errorText } from "@/lib/bridge/commandApi";
import { banksWithPack, hasPack } from "@/lib/catalogue/bankPacks";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import { stageLabel } from "@/lib/catalogue/dealStages";
import { usePacksReloaded } from "@/lib/catalogue/usePacksReloaded";
import { firstWord } from "@/lib/clients/clientCard";
import { findCard, listCards, subscribeClients } from "@/lib/clients/clientStore";
import { useBankReadiness } from "@/lib/clients/useBankReadiness";
import { packageFolderName } from "@/lib/documents/folderExport";
import { docsPerBank } from "@/lib/documents/generator";
import { printDocuments } from "@/lib/documents/printing";
import { cn } from "@/lib/format/classNames";
import { trackEvent } from "@/lib/support/usageEvents";
import { ClientNotFound } from "./client/ClientNotFound";
import { PackageBankRow } from "./generate/PackageBankRow";
import { FolderBox } from "./generate/FolderBox";
import { FormatOption } from "./generate/FormatOption";
import { buildSteps, isFormed, progressPercent } from "./generate/generateRules";
import { PreviewDialog } from "./generate/PreviewDialog";
import { PrintPackageButton } from "./generate/PrintPackageButton";
import { useBankSelection } from "./generate/useBankSelection";
import { useBuildSteps } from "./generate/useBuildSteps";
import { useFolderBinding } from "./generate/useFolderBinding";
import { usePackageBuild } from "./generate/usePackageBuild";
import { usePreviewEdits } from "./generate/usePreviewEdits";

/** The route "/client/:id/generate": a fresh page state for every client. */
export default function GeneratePage() {
  const { id = "" } = useParams();
  return <GenerateView key={id} clientId={id} />;
}

function GenerateView({ clientId }: { clientId: string }) {
  const card = useSyncExternalStore(subscribeClients, () => findCard(clientId));
  const cards = useSyncExternalStore(subscribeClients, listCards);
  usePacksReloaded();
  const readiness = useBankReadiness(card ?? {});
  const stateOf = (bank: { id: string }) =>
    readiness.find((entry) => entry.bank.id === bank.id)?.result.state ?? "off";
  const { selection, chosen, chooseFormat, toggleBank, selectWhere } = useBankSelection(clientId);
  const [openFolder, setOpenFolder] = useState(true);
  const binding = useFolderBinding();
  const built = usePackageBuild(clientId);
  // The build's end reads the choices as they stand when the last step is over.
  const steps = useBuildSteps(() =>
    built.finish({ selection, openFolder, folder: binding.folder }),
  );
  const previewEdits = usePreviewEdits(clientId, () => built.rebuild(chosen, selection.marked));

  const startBuild = () => {
    if (steps.runState === "running" || chosen.length === 0) return;
    trackEvent("generate", chosen.map((bank) => bank.id).join(","));
    steps.start(buildSteps(chosen.length));
  };

  const chooseFormatAndRebuild = (marked: boolean) => {
    chooseFormat(marked);
    if (steps.runState === "done") built.rebuild(chosen, marked);
  };

  const printPackage = () => {
    if (built.docs.length === 0) return;
    trackEvent("print", String(built.docs.length));
    printDocuments(built.docs).catch((reason: unknown) =>
      toast.error("Не удалось напечатать пакет", { description: errorText(reason) }),
    );
  };

  if (!card) return <ClientNotFound />;

  const { runState, counter } = steps;
  const { docs, resultText, outcome } = built;
  const running = runState === "running";
  const done = runState === "done";
  const withPack = banksWithPack();
  const toCheck = chosen.filter((bank) => stateOf(bank) !== "ready");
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
              onSelect={() => chooseFormatAndRebuild(false)}
            />
            <FormatOption
              on={selection.marked}
              title="С пометками — для проверки"
              onSelect={() => chooseFormatAndRebuild(true)}
            />
          </section>

          <FolderBox
            canPick={binding.canPick}
            bound={binding.folder}
            awaiting={binding.awaiting}
            clientFolder={packageFolderName(card, cards)}
            onBind={() => void binding.bind()}
            onConfirm={() => void binding.confirm()}
            onUnbind={binding.unbind}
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

          <PrintPackageButton
            count={done ? docs.length : expectedCount}
            marked={done ? built.marked : selection.marked}
            disabled={!done || docs.length === 0}
            onPrint={printPackage}
          />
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
              onClick={() => selectWhere((bank) => hasPack(bank.id))}
            >
              Выбрать все
            </Button>
            <Button
              variant="outline"
              size="sm"
              disabled={running}
              onClick={() => selectWhere((bank) => hasPack(bank.id) && stateOf(bank) === "ready")}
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
                <PackageBankRow
                  key={bank.id}
                  bank={bank}
                  state={stateOf(bank)}
                  selected={selected}
                  available={hasPack(bank.id) && !running}
                  formed={position >= 0 && isFormed(runState, counter, position)}
                  docs={bankDocs}
                  expanded={built.expanded === bank.id}
                  onToggle={() => toggleBank(bank)}
                  onExpand={() => built.toggleExpanded(bank.id)}
                  onOpenDoc={previewEdits.open}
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
        doc={previewEdits.preview}
        edits={previewEdits.edits}
        onClose={previewEdits.close}
        onStartEdit={previewEdits.startEdit}
        onEdit={previewEdits.edit}
        onCancelEdit={previewEdits.cancelEdit}
        onSaveEdits={previewEdits.save}
        onPrinted={() => trackEvent("gen-doc-print")}
      />
    </div>
  );
}
