// "Печать": the printer that printing from the program uses, and the A4 test page. Choosing a
// printer only stores it; each print makes it this user's default for its duration.
import { useEffect, useState } from "react";
import { Printer } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import {
  errorText,
  getSetting,
  listPrinters,
  setSetting,
  type PrinterInfo,
} from "@/lib/bridge/commandApi";
import { settingKeys } from "@/lib/bridge/settingKeys";
import { printTestPage } from "@/lib/documents/printing";
import { asSentence } from "@/lib/format/sentence";
import { trackEvent } from "@/lib/support/usageEvents";
import { SettingsSection } from "./SettingsSection";

/** The printer shown as chosen: the stored one, else the default printer, else none. */
export function initialPrinter(printers: readonly PrinterInfo[], stored: unknown): string {
  if (typeof stored === "string" && stored !== "") return stored;
  return printers.find((p) => p.is_default)?.name ?? "";
}

/** What the print server said: not yet, its printers, or why it could not be asked. */
type PrinterList = { state: "loading" } | { state: "listed" } | { state: "failed"; reason: string };

/** The badge of the print dialog's row: ready only when a printer is there to print on. */
function dialogBadge(list: PrinterList, printers: readonly PrinterInfo[]) {
  if (list.state === "loading") return { className: "badge-gray", text: "проверяю…" };
  if (list.state === "failed") return { className: "badge-red", text: "служба печати недоступна" };
  if (printers.length === 0) return { className: "badge-yellow", text: "нет принтера" };
  return { className: "badge-green", text: "готов" };
}

export function PrintingSection() {
  const [printers, setPrinters] = useState<PrinterInfo[]>([]);
  const [list, setList] = useState<PrinterList>({ state: "loading" });
  const [selected, setSelected] = useState("");

  useEffect(() => {
    let alive = true;
    (async () => {
      try {
        const found = await listPrinters();
        const stored = await getSetting(settingKeys.printer);
        if (!alive) return;
        const valid = Array.isArray(found) ? found : [];
        setPrinters(valid);
        setSelected(initialPrinter(valid, stored));
        setList({ state: "listed" });
      } catch (reason) {
        if (!alive) return;
        setPrinters([]);
        setList({ state: "failed", reason: errorText(reason) });
      }
    })();
    return () => {
      alive = false;
    };
  }, []);

  const choose = async (name: string) => {
    setSelected(name);
    if (name === "") return;
    try {
      await setSetting(settingKeys.printer, name);
      toast.success("Принтер для «Веллумарка» сохранён", { description: name });
    } catch (reason) {
      toast.error("Не удалось сохранить принтер", { description: errorText(reason) });
    }
  };

  const printTest = () => {
    trackEvent("print-test");
    printTestPage().catch((reason: unknown) =>
      toast.error("Не удалось напечатать пробную страницу", { description: errorText(reason) }),
    );
  };

  // The drop-down always shows what printing will use: a stored printer that is no longer
  // installed, and "no choice", get an entry of their own instead of showing another printer.
  const known = printers.some((p) => p.name === selected);
  const badge = dialogBadge(list, printers);
  return (
    <SettingsSection icon={Printer} title="Печать">
      <div className="rounded-md border border-border bg-background px-3 py-2.5">
        <label htmlFor="app-printer" className="text-xs font-medium text-muted-foreground">
          Принтер для печати из «Веллумарка»
        </label>
        <select
          id="app-printer"
          value={selected}
          onChange={(event) => void choose(event.target.value)}
          className="mt-1.5 h-9 w-full rounded-md border border-input bg-card px-2 text-sm"
        >
          {printers.length === 0 ? (
            <option value="">принтеры не найдены</option>
          ) : (
            <>
              {!known && (
                <option value={selected}>
                  {selected === "" ? "не выбран" : `${selected} (не найден)`}
                </option>
              )}
              {printers.map((p, index) => (
                <option key={`${index}-${p.name}`} value={p.name}>
                  {p.is_default ? `${p.name} (по умолчанию)` : p.name}
                </option>
              ))}
            </>
          )}
        </select>
      </div>
      <div className="mt-2 flex flex-col gap-1.5">
        <div className="flex items-center justify-between gap-2 rounded-md border border-border px-3 py-2 text-sm">
          Диалог печати · формат A4
          <span data-testid="print-dialog-badge" className={badge.className}>
            {badge.text}
          </span>
        </div>
        {list.state === "listed" && printers.length === 0 && (
          <p className="rounded-md border border-[#fab005]/50 bg-[#fff9db] px-3 py-2 text-[12px] leading-5 text-[#7a5b00]">
            Принтер не найден: подключите принтер и добавьте его в настройках печати системы. Без
            принтера документ можно сохранить в PDF из диалога печати.
          </p>
        )}
        {list.state === "failed" && (
          <p className="rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-[12px] leading-5 text-destructive">
            {asSentence(list.reason)}
          </p>
        )}
        <div className="flex items-center justify-between rounded-md border border-border px-3 py-2 text-sm">
          Сохранение в PDF
          <span className="badge-green">всегда доступно</span>
        </div>
      </div>
      <Button variant="outline" size="sm" className="mt-3 w-full" onClick={printTest}>
        <Printer />
        Напечатать пробную страницу (A4)
      </Button>
      <p className="mt-2.5 text-[12px] text-muted-foreground">
        Выбранный выше принтер подставляется в диалог печати по умолчанию — при следующих печатях он
        уже стоит первым. Пробная страница — образец документа: шапка, текст, таблица и линии
        подписи плюс контрольная сетка 10 мм.
      </p>
      <p className="mt-1.5 text-[12px] text-muted-foreground">
        При печати пакета подписи и даты остаются пустыми — клиент подписывает от руки на бумаге,
        как требуют банки.
      </p>
    </SettingsSection>
  );
}
