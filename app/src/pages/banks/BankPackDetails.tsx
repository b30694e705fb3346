// The unfolded part of a bank row: the pack's edition, version and source, the button that opens
// the bank's blank form, and the structure of the form with the rows the card fills.
import { FileText } from "lucide-react";

import { Button } from "@/components/ui/button";
import { getPack, localOriginal, packOriginal, refusedPack } from "@/lib/catalogue/bankPacks";
import { refusedPackWords } from "@/lib/catalogue/refusedPackWords";
import { sectionRows, type BankPack, type PackRow } from "@/lib/catalogue/packFormat";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import { openOriginal } from "./openOriginal";

/** True when the card fills the row: it names a card field, or the card fields it joins. */
function filledFromCard(row: PackRow): boolean {
  return (row.field !== null && row.field !== undefined) || Array.isArray(row.join);
}

/** All rows of a pack and the rows the card does not fill, left for the client's hand. */
export function rowCounts(pack: BankPack): { total: number; blank: number } {
  let total = 0;
  let blank = 0;
  for (const section of pack.sections) {
    for (const row of sectionRows(section)) {
      total += 1;
      if (!filledFromCard(row)) blank += 1;
    }
  }
  return { total, blank };
}

function FormStructure({ pack }: { pack: BankPack }) {
  if (pack.sections.length === 0) {
    return (
      <p className="text-[13px] text-muted-foreground">
        Структура этой анкеты не восстановлена — разделы и графы бланка не описаны.
      </p>
    );
  }
  const { total, blank } = rowCounts(pack);
  return (
    <>
      <div
        data-testid="pack-structure"
        className="max-h-[46vh] overflow-y-auto rounded-md border border-border bg-background px-3 py-2"
      >
        {pack.sections.map((section, index) => (
          <section key={index} className="py-1.5">
            <h4 className="micro pb-1">{section.title}</h4>
            <ul className="grid grid-cols-1 gap-x-6 gap-y-0.5 sm:grid-cols-2">
              {sectionRows(section).map((row, rowIndex) => {
                const filled = filledFromCard(row);
                return (
                  <li
                    key={rowIndex}
                    title={row.note}
                    className="flex gap-1.5 text-[12px] leading-5"
                  >
                    <span
                      aria-hidden="true"
                      className={
                        filled ? "w-3 shrink-0 text-[#2b8a3e]" : "w-3 shrink-0 text-[#adb5bd]"
                      }
                    >
                      {filled ? "✓" : "·"}
                    </span>
                    <span className="min-w-0">{row.label}</span>
                  </li>
                );
              })}
            </ul>
          </section>
        ))}
      </div>
      <p data-testid="pack-row-counts" className="text-[12px] text-muted-foreground">
        <span className="text-[#2b8a3e]">✓</span> графа заполняется из карточки клиента · осталось
        бланковых граф: {blank} из {total}
      </p>
    </>
  );
}

/** The bank's pack from the shelf that the page refused, and what prints instead. */
function RefusedPackNote({ bankId }: { bankId: string }) {
  const refused = refusedPack(bankId);
  if (refused === undefined) return null;
  const words = refusedPackWords(refused);
  return (
    <div
      data-testid="refused-pack"
      className="rounded-md border border-[#fab005]/60 bg-[#fff9db] px-3 py-2 text-[12px] leading-5 text-[#7a5b00]"
    >
      <p className="break-words">{words.refused}</p>
      <p className="font-medium">{words.instead}</p>
    </div>
  );
}

/** The unfolded part of a bank's row. */
export function BankPackDetails({ bank }: { bank: BankInfo }) {
  const pack = getPack(bank.id);
  if (!pack) {
    return (
      <div className="flex flex-col gap-2.5">
        <RefusedPackNote bankId={bank.id} />
        <p className="text-[13px] text-muted-foreground">Анкета пока не разобрана: {bank.reason}</p>
      </div>
    );
  }
  const local = localOriginal(bank.id);
  const mirror = packOriginal(bank.id);
  return (
    <div className="flex flex-col gap-2.5">
      <RefusedPackNote bankId={bank.id} />
      <div className="flex min-w-0 flex-wrap items-baseline gap-x-3 gap-y-1 text-[12px] text-muted-foreground">
        <span className="font-medium text-foreground">{pack.edition ?? "редакция не указана"}</span>
        <span>пакет {pack.version}</span>
        {pack.source ? (
          <span title={pack.source} className="min-w-0 max-w-full truncate">
            {pack.source}
          </span>
        ) : null}
      </div>
      {local !== undefined || mirror !== undefined ? (
        <div className="flex flex-wrap items-center gap-3">
          <Button variant="outline" size="sm" onClick={() => void openOriginal(bank.id)}>
            <FileText />
            Открыть оригинал
          </Button>
          {local === undefined ? (
            <span className="text-[12px] text-muted-foreground">
              откроется локальная копия бланка; если она не скачана — зеркало на полке
            </span>
          ) : null}
        </div>
      ) : bank.originalNote ? (
        <p className="text-[12px] text-muted-foreground">{bank.originalNote}</p>
      ) : null}
      <FormStructure pack={pack} />
    </div>
  );
}
