// The controls above a list of clients: the search field and a row of toggle buttons for the
// order, the chosen one raised.
import { Search } from "lucide-react";

import { Input } from "@/components/ui/input";
import { cn } from "@/lib/format/classNames";

/** The search field of a client list. */
function SearchField({ value, onChange }: { value: string; onChange(value: string): void }) {
  return (
    <div className="relative w-64">
      <Search className="pointer-events-none absolute left-2.5 top-1/2 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        aria-label="Поиск"
        className="pl-8"
        placeholder="Поиск: ФИО, телефон…"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

interface SortButtonsProps<T extends string> {
  /** Accessible name of the group. */
  label: string;
  options: readonly { id: T; label: string }[];
  value: T;
  onChange(value: T): void;
}

/** The order choices as toggle buttons; the chosen one is pressed. */
function SortButtons<T extends string>({ label, options, value, onChange }: SortButtonsProps<T>) {
  return (
    <div
      role="group"
      aria-label={label}
      className="flex rounded-md border border-border bg-card p-0.5"
    >
      {options.map((option) => (
        <button
          key={option.id}
          type="button"
          aria-pressed={value === option.id}
          onClick={() => onChange(option.id)}
          className={cn(
            "rounded px-2.5 py-1 text-xs font-medium text-muted-foreground transition-colors hover:text-foreground",
            value === option.id &&
              "bg-primary text-primary-foreground shadow-xs hover:text-primary-foreground",
          )}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

export { SearchField, SortButtons };
