// "Готовность по банкам": for every bank of the catalogue whether the card holds what that bank's
// form needs; for the selected bank what is missing, and the request for it that the broker sends
// the client by mail or through the clipboard, or what to check before the form goes out.
import { memo, useState } from "react";
import { CircleAlert, Mail, MessageSquareText } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Textarea } from "@/components/ui/textarea";
import { packInfo } from "@/lib/catalogue/bankPacks";
import { openExternalUrl } from "@/lib/bridge/commandApi";
import { openingCause } from "@/lib/bridge/openFailures";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import {
  readinessLabels,
  type BankReadinessOf,
  type ReadinessCheck,
  type ReadinessState,
} from "@/lib/clients/readiness";
import { requestMailLink, requestText } from "@/lib/clients/requestText";
import { trackEvent } from "@/lib/support/usageEvents";
import { cn } from "@/lib/format/classNames";

const badgeOf: Readonly<Record<ReadinessState, string>> = {
  ready: "badge-green",
  missing: "badge-yellow",
  check: "badge-blue",
  off: "badge-gray",
};

function RequestDialog({ bank, text, onClose }: { bank: BankInfo; text: string; onClose(): void }) {
  const mail = () => {
    trackEvent("request-missing-send", "email");
    openExternalUrl(requestMailLink(text)).catch((reason: unknown) =>
      toast.error("Не удалось открыть почтовое приложение", { description: openingCause(reason) }),
    );
  };
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      trackEvent("request-missing-send", "copy");
      toast.success("Текст скопирован — вставьте в любой мессенджер");
    } catch {
      toast.error("Не удалось скопировать — выделите текст вручную");
    }
  };
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent aria-describedby={undefined} className="sm:max-w-[480px]">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2 text-base">
            <MessageSquareText className="size-4 shrink-0" />
            {`Запрос клиенту — банк «${bank.name}»`}
          </DialogTitle>
        </DialogHeader>
        <p className="text-sm text-muted-foreground">
          Текст сформирован из чего не хватает именно для этого банка. Отправьте в мессенджер — или
          скопируйте и отправьте как удобно.
        </p>
        <Textarea readOnly rows={9} value={text} className="text-[13px] md:text-[13px]" />
        <DialogFooter className="sm:justify-start">
          <Button
            variant="outline"
            title="Откроется почта с готовым текстом — вставьте адрес клиента"
            onClick={mail}
          >
            <Mail />
            Почта
          </Button>
          <Button onClick={() => void copy()}>Скопировать текст</Button>
        </DialogFooter>
        <p className="text-xs text-muted-foreground">
          Скопируйте текст и отправьте клиенту любым удобным способом — недостающее и ссылка уже
          внутри.
        </p>
      </DialogContent>
    </Dialog>
  );
}

/**
 * What to check before the bank's form goes out: the values put in for the broker (a sample, or
 * taken from a document) and the rows that print a value as the card holds it.
 */
function CheckPanel({ checks }: { checks: readonly ReadinessCheck[] }) {
  const asOnCard = checks.filter((check) => check.asOnCard !== undefined).length;
  const causes =
    asOnCard === 0
      ? "часть значений подставлена автоматически"
      : asOnCard === checks.length
        ? "часть значений записана не в том виде, который просит графа бланка, и напечатается как в карточке"
        : "часть значений подставлена автоматически, часть записана не в том виде, который просит графа бланка, и напечатается как в карточке";
  return (
    <div className="rounded-md bg-[#e7f5ff] p-3 text-xs">
      <p className="mb-2">{`Все поля заполнены — ${causes}. Проверьте их перед формированием.`}</p>
      <ul data-testid="check-list" className="flex flex-col gap-1">
        {checks.map((check, index) => (
          <li key={`${check.label}-${index}`} className="flex items-start gap-1.5">
            <CircleAlert className="mt-px size-3.5 shrink-0 text-[#1864ab]" />
            {check.asOnCard === undefined
              ? check.label
              : `${check.label}: «${check.asOnCard}» — как в карточке (поле «${check.field}»)`}
          </li>
        ))}
      </ul>
    </div>
  );
}

export interface ReadinessColumnProps {
  clientName: string;
  /**
   * The card's readiness for every catalogue bank (`useBankReadiness`): a new list with each
   * change of the card or reload of the bank packs.
   */
  readiness: readonly BankReadinessOf[];
  selectedBank: string;
  onSelectBank(bankId: string): void;
}

/** Drawn again only when the readiness, the name or the selected bank change. */
export const ReadinessColumn = memo(function ReadinessColumn({
  clientName,
  readiness,
  selectedBank,
  onSelectBank,
}: ReadinessColumnProps) {
  const [requestOpen, setRequestOpen] = useState(false);
  const selected = readiness.find((r) => r.bank.id === selectedBank) ?? readiness[0];
  const { bank, result } = selected;
  const info = packInfo(bank.id);
  const text = requestText(clientName, bank.name, result.missing);

  let panel;
  if (result.state === "off") {
    panel = (
      <p className="rounded-md bg-secondary p-3 text-xs text-muted-foreground">
        Пакет этого банка ещё не подключён — банк в работе (анкету разбираем). Формирование станет
        доступно, когда анкету подключат — это придёт обновлением библиотеки, без переустановки
        программы.
      </p>
    );
  } else if (result.missing.length > 0) {
    panel = (
      <div className="rounded-md bg-[#fff5f5] p-3">
        <div className="mb-2 text-xs font-semibold">{`Чего не хватает для ${bank.name}:`}</div>
        <ul data-testid="missing-list" className="mb-3 flex flex-col gap-1">
          {result.missing.map((label, index) => (
            <li key={`${label}-${index}`} className="flex items-start gap-1.5 text-xs">
              <CircleAlert className="mt-px size-3.5 shrink-0 text-[#c2255c]" />
              {label}
            </li>
          ))}
        </ul>
        <Button
          className="w-full"
          size="sm"
          onClick={() => {
            setRequestOpen(true);
            trackEvent("request-missing-open", bank.id);
          }}
        >
          Запросить недостающее у клиента
        </Button>
      </div>
    );
  } else if (result.state === "check") {
    panel = <CheckPanel checks={result.toCheck} />;
  } else {
    panel = (
      <p className="rounded-md bg-[#ebfbee] p-3 text-xs">{`По ${bank.name} всё заполнено — можно формировать.`}</p>
    );
  }

  return (
    <section aria-label="Готовность по банкам" className="flex flex-col gap-3">
      <div>
        <h2 className="text-sm font-semibold">Готовность по банкам</h2>
        {info && (
          <div
            className="text-[11px] text-muted-foreground"
            title={`пакет ${info.version}${info.edition ? ` · ${info.edition}` : ""}`}
          >
            {`пакет ${info.version}`}
          </div>
        )}
      </div>
      <ul className="flex flex-col gap-1">
        {readiness.map(({ bank: b, result: r }) => (
          <li key={b.id}>
            <button
              type="button"
              data-bank={b.id}
              data-state={r.state}
              aria-pressed={b.id === bank.id}
              onClick={() => onSelectBank(b.id)}
              className={cn(
                "flex w-full flex-col rounded-md border px-2.5 py-1.5 text-left transition-colors",
                b.id === bank.id
                  ? "border-[hsl(var(--ring))] bg-accent"
                  : "border-transparent hover:bg-accent/60",
              )}
            >
              <span className="flex items-center gap-2">
                <span className="min-w-0 flex-1 truncate text-[13px] font-medium">{b.name}</span>
                <span className={cn(badgeOf[r.state], "shrink-0")}>{readinessLabels[r.state]}</span>
              </span>
              <span className="truncate text-[11px] text-muted-foreground">{b.composition}</span>
            </button>
          </li>
        ))}
      </ul>
      {panel}
      {requestOpen && text !== "" && (
        <RequestDialog bank={bank} text={text} onClose={() => setRequestOpen(false)} />
      )}
    </section>
  );
});
