// One bank of the library: its head (name, composition and state badges) as a toggle, and the
// pack's details when unfolded. Rows start folded.
import { useId, useState } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";

import { hasPack, refusedPack } from "@/lib/catalogue/bankPacks";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import { cn } from "@/lib/format/classNames";
import { BankPackDetails } from "./BankPackDetails";

export function LibraryBankRow({ bank }: { bank: BankInfo }) {
  const [open, setOpen] = useState(false);
  const detailsId = useId();
  const connected = hasPack(bank.id);
  const refused = refusedPack(bank.id) !== undefined;
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <div
      data-bank-id={bank.id}
      className={cn(
        "rounded-lg border bg-card",
        connected ? "border-border shadow-xs" : "border-dashed border-border/90 bg-card/60",
      )}
    >
      <button
        type="button"
        aria-expanded={open}
        aria-controls={detailsId}
        onClick={() => setOpen((value) => !value)}
        className="flex w-full flex-wrap items-center gap-x-3 gap-y-1.5 px-3 py-2.5 text-left"
      >
        <Chevron className="size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
        <span className={cn("text-sm font-semibold", connected ? "" : "text-muted-foreground")}>
          {bank.name}
        </span>
        <span className="min-w-0 text-[12px] text-muted-foreground">{bank.composition}</span>
        <span className="ml-auto flex min-w-0 max-w-full flex-wrap items-center justify-end gap-1.5">
          {refused ? <span className="badge-yellow">новая анкета не принята</span> : null}
          {connected && bank.acceptsElectronic ? (
            <span className="badge-blue" title={bank.reason}>
              эл. приём
            </span>
          ) : null}
          {connected ? (
            <>
              <span className="badge-green">анкета подключена</span>
              <span className="text-[11px] text-muted-foreground">{bank.updated}</span>
            </>
          ) : (
            // A flex badge cuts its text without an ellipsis; the text gets a box of its own.
            <span className="badge-gray min-w-0 max-w-full" title={bank.reason}>
              <span className="truncate">в работе — {bank.reason}</span>
            </span>
          )}
        </span>
      </button>
      {open ? (
        <div id={detailsId} className="border-t border-border px-3 py-3 sm:pl-10">
          <BankPackDetails bank={bank} />
        </div>
      ) : null}
    </div>
  );
}
