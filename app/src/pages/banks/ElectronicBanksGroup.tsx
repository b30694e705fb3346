// The large federal banks that take applications electronically, folded into one dashed box.
import { useId, useState } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";

import type { BankInfo } from "@/lib/catalogue/bankRecord";
import { LibraryBankRow } from "./LibraryBankRow";

export function ElectronicBanksGroup({ banks }: { banks: readonly BankInfo[] }) {
  const [open, setOpen] = useState(false);
  const listId = useId();
  if (banks.length === 0) return null;
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <div
      data-testid="electronic-group"
      className="rounded-lg border-2 border-dashed border-border p-2"
    >
      <button
        type="button"
        aria-expanded={open}
        aria-controls={listId}
        onClick={() => setOpen((value) => !value)}
        className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left hover:bg-accent"
      >
        <Chevron className="size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
        <span className="text-sm font-semibold">Эл. отправка</span>
        <span className="badge-gray">{banks.length}</span>
        <span className="text-[12px] text-muted-foreground">крупные федеральные банки</span>
      </button>
      {open ? (
        <div id={listId} className="mt-2 flex flex-col gap-2">
          {banks.map((bank) => (
            <LibraryBankRow key={bank.id} bank={bank} />
          ))}
        </div>
      ) : null}
    </div>
  );
}
