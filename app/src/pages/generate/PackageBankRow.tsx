// One bank of the generation page's list: its toggle, name, readiness or "formed" badge, what its
// package holds and, after a build, its documents, each of which opens in the preview.
import { Ban, Check, ChevronDown, ChevronRight, FileText } from "lucide-react";

import type { GeneratedDoc } from "@/lib/documents/generator";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import type { ReadinessState } from "@/lib/clients/readiness";
import { cn } from "@/lib/format/classNames";
import { bankStateBadge, bankStateText } from "./generateRules";

export interface PackageBankRowProps {
  bank: BankInfo;
  state: ReadinessState;
  selected: boolean;
  /** False for a bank without a pack and while a build runs. */
  available: boolean;
  /** True once the running or finished build has formed this bank's documents. */
  formed: boolean;
  /** The documents of this bank in the latest build; empty before one. */
  docs: readonly GeneratedDoc[];
  expanded: boolean;
  onToggle(): void;
  onExpand(): void;
  onOpenDoc(doc: GeneratedDoc): void;
}

export function PackageBankRow(props: PackageBankRowProps) {
  const { bank, state, selected, available, formed, docs, expanded } = props;
  const hasDocs = docs.length > 0;
  const unavailable = !available;
  return (
    <li
      data-bank-id={bank.id}
      className={cn(
        "rounded-lg border border-border bg-card transition-colors",
        formed && "border-[#b2f2bb] bg-[#ebfbee]",
      )}
    >
      <div
        className={cn("flex items-start gap-3 px-3 py-2.5", hasDocs && "cursor-pointer")}
        onClick={hasDocs ? props.onExpand : undefined}
      >
        <button
          type="button"
          role="checkbox"
          aria-checked={selected}
          aria-label={unavailable ? `${bank.name} — недоступен` : `Включить ${bank.name}`}
          disabled={unavailable}
          onClick={(event) => {
            event.stopPropagation();
            props.onToggle();
          }}
          className={cn(
            "mt-0.5 flex size-5 shrink-0 items-center justify-center rounded border-2 transition-colors",
            selected ? "border-[#2b8a3e] bg-[#2b8a3e] text-white" : "border-input bg-background",
            unavailable && "cursor-not-allowed opacity-60",
          )}
        >
          {selected ? (
            <Check size={13} strokeWidth={3} className={formed ? "check-pop" : undefined} />
          ) : unavailable ? (
            <Ban size={12} className="text-muted-foreground" />
          ) : null}
        </button>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-sm font-bold">{bank.name}</span>
            {formed ? (
              <span className="badge-green">сформирован</span>
            ) : (
              <span className={bankStateBadge[state]}>{bankStateText[state]}</span>
            )}
            {state !== "off" && bank.acceptsElectronic && (
              <span className="badge-blue" title={bank.reason}>
                эл. приём
              </span>
            )}
          </div>
          <div className="mt-0.5 text-xs text-muted-foreground">{bank.composition}</div>
        </div>
        <div className="flex shrink-0 items-center gap-1 pt-0.5 text-xs text-muted-foreground">
          {hasDocs ? (
            <>
              <span className="font-semibold text-foreground">{docs.length} док.</span>
              {expanded ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
            </>
          ) : (
            <span>{bank.updated}</span>
          )}
        </div>
      </div>
      {hasDocs && expanded && (
        <ul aria-label={`Документы: ${bank.name}`} className="border-t border-border px-3 py-1.5">
          {docs.map((doc) => (
            <li key={doc.fileName}>
              <button
                type="button"
                onClick={() => props.onOpenDoc(doc)}
                className="flex w-full items-center gap-2 rounded px-1.5 py-1.5 text-left text-sm hover:bg-accent"
              >
                <FileText size={15} className="shrink-0 text-muted-foreground" />
                <span className="min-w-0 flex-1 truncate">{doc.title}</span>
                {doc.marked && <span className="badge-yellow">с пометками</span>}
                <span className="max-w-[45%] truncate font-mono text-[11px] text-muted-foreground">
                  {doc.fileName}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </li>
  );
}
