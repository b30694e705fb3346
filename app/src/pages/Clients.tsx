// The client table: every client in one list, with search, three orders, the deal stage and the
// state of the card's core fields at a glance. It reads the client store once when it opens and
// changes nothing; a row opens the client's card.
import { useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { ChevronRight } from "lucide-react";

import { SearchField, SortButtons } from "@/components/ListControls";
import { cardMatcher, compareNames } from "@/lib/clients/cardSearch";
import type { ClientCard } from "@/lib/clients/clientCard";
import { listCards } from "@/lib/clients/clientStore";
import { stageLabel, type ClientStage } from "@/lib/catalogue/dealStages";
import { cardCounters } from "@/lib/clients/readiness";
import { updatedLabel } from "@/lib/format/updatedLabel";
import { useScrollBatches } from "@/lib/clients/useScrollBatches";
import { cn } from "@/lib/format/classNames";

export type ClientsSort = "urgent" | "name" | "recent";

/** The orders in display order. */
export const clientsSortOptions: readonly { id: ClientsSort; label: string }[] = [
  { id: "urgent", label: "Сначала срочное" },
  { id: "name", label: "По имени" },
  { id: "recent", label: "По активности" },
];

export const stageBadgeClass: Readonly<Record<ClientStage, string>> = {
  new: "badge-gray",
  documents: "badge-blue",
  pack_ready: "badge-yellow",
  submitted: "badge-blue",
  approved: "badge-green",
  deal: "badge-green",
};

/** First letters of the first two words of a name (words split at single spaces, empty ones skipped). */
export function clientInitials(name: string): string {
  return String(name ?? "")
    .split(" ")
    .filter((word) => word !== "")
    .slice(0, 2)
    .map((word) => Array.from(word)[0])
    .join("");
}

/**
 * The listed cards in a sort mode. "urgent" and "recent" keep the store's order: most recently
 * updated first as loaded, with cards created since then in front.
 */
export function orderClients(cards: readonly ClientCard[], sort: ClientsSort): ClientCard[] {
  const out = [...cards];
  return sort === "name" ? out.sort((a, b) => compareNames(a.name, b.name)) : out;
}

const wideGrid =
  "md:grid md:grid-cols-[2.5rem_minmax(0,1.6fr)_minmax(0,1fr)_9rem_minmax(0,1.2fr)_1rem]";

/** The client table page. */
export default function ClientsPage() {
  const navigate = useNavigate();
  const [cards] = useState(listCards);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<ClientsSort>("urgent");

  const shown = useMemo(
    () => orderClients(cards.filter(cardMatcher(search)), sort),
    [cards, search, sort],
  );
  const closed = cards.filter((card) => card.stage === "deal").length;
  const listRef = useRef<HTMLDivElement>(null);
  const { limit, onScroll } = useScrollBatches(shown.length, listRef, 20);

  return (
    <div className="flex h-full min-w-0 flex-col">
      <header className="flex flex-wrap items-center gap-3 px-6 py-4">
        <div className="mr-auto flex items-baseline gap-3">
          <h1 className="text-xl font-semibold">Клиенты</h1>
          <span
            data-testid="clients-counter"
            className="hidden text-sm text-muted-foreground md:inline"
          >
            {cards.length - closed} в работе · {closed} закрыто
          </span>
        </div>
        <SortButtons
          label="Порядок списка"
          options={clientsSortOptions}
          value={sort}
          onChange={(value) => setSort(value)}
        />
        <SearchField value={search} onChange={setSearch} />
      </header>

      <div ref={listRef} onScroll={onScroll} className="min-h-0 flex-1 overflow-y-auto px-6 py-4">
        <div
          aria-hidden="true"
          className={cn("micro hidden items-center gap-3 px-3 pb-2", wideGrid)}
        >
          <span />
          <span>Клиент</span>
          <span>Контакт</span>
          <span>Этап</span>
          <span>Анкета</span>
          <span />
        </div>
        {shown.length === 0 ? (
          <div className="py-12 text-center text-sm text-muted-foreground">
            Никого не нашли. Проверьте запрос.
          </div>
        ) : (
          <ul data-testid="clients-list" className="flex flex-col gap-1.5">
            {shown.slice(0, limit).map((card) => {
              const counters = cardCounters(card);
              return (
                <li key={card.id}>
                  <button
                    type="button"
                    data-client-id={card.id}
                    onClick={() => navigate(`/client/${card.id}`)}
                    className={cn(
                      "flex w-full items-center gap-3 rounded-lg border border-border bg-card px-3 py-2.5 text-left shadow-xs transition-colors hover:bg-accent",
                      wideGrid,
                    )}
                  >
                    <span className="flex size-9 shrink-0 items-center justify-center rounded-full bg-[hsl(var(--sidebar-background))] text-xs font-semibold text-white">
                      {clientInitials(card.name)}
                    </span>
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-sm font-semibold">{card.name}</span>
                      <span className="block truncate text-xs text-muted-foreground">
                        {card.object} · {updatedLabel(card.updatedTs)}
                      </span>
                    </span>
                    <span className="hidden truncate text-sm md:block">{card.phone}</span>
                    <span className="hidden md:block">
                      <span className={stageBadgeClass[card.stage] ?? "badge-gray"}>
                        {stageLabel(card.stage)}
                      </span>
                    </span>
                    <span className="hidden flex-wrap gap-1 md:flex">
                      {counters.yellow > 0 && (
                        <span className="badge-yellow">{counters.yellow} без данных</span>
                      )}
                      {counters.blue > 0 && (
                        <span className="badge-blue">{counters.blue} проверить</span>
                      )}
                      {counters.yellow === 0 && counters.blue === 0 && (
                        <span className="badge-green">готово</span>
                      )}
                    </span>
                    <ChevronRight className="size-4 shrink-0 text-muted-foreground" />
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </div>
  );
}
