// One choice of the output format: a button that shows as a radio option.
import { cn } from "@/lib/format/classNames";

export function FormatOption(props: { on: boolean; title: string; onSelect(): void }) {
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
