// The board of client deals: one column per deal stage, search, three orders, moves by buttons
// and by dragging with the mouse, the reminders that are due, and the new-client dialog, which
// also makes the client's folder on disk. The page reads the client store when it renders and
// re-renders after its own changes; it does not subscribe to the store.
import { memo, useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import { Link, useNavigate } from "react-router";
import { ChevronLeft, ChevronRight, Phone, Plus, X } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { SearchField, SortButtons } from "@/components/ListControls";
import { Label } from "@/components/ui/label";
import { cardMatcher, compareNames } from "@/lib/cardSearch";
import {
  appendHistory,
  cardCounters,
  changeStage,
  createCard,
  findCard,
  listCards,
  updateCard,
  type ClientCard,
} from "@/lib/clientStore";
import { createClientFolder, folderBaseName, getSetting } from "@/lib/commandApi";
import { dealStages, type ClientStage, type DealStage } from "@/lib/domain";
import { formatPhone, isValidPhone, phoneDigits } from "@/lib/phone";
import { dueReminders, formatDateRu, reminderKinds, todayKey } from "@/lib/reminders";
import { useScrollBatches } from "@/lib/useScrollBatches";
import { cn } from "@/lib/utils";

export type KanbanSort = "urgent" | "recent" | "name";

/** The sort choices in display order. */
export const kanbanSortLabels: Readonly<Record<KanbanSort, string>> = {
  urgent: "Сначала срочные",
  recent: "Сначала свежие",
  name: "По имени А–Я",
};

const kanbanSortOptions = (Object.keys(kanbanSortLabels) as KanbanSort[]).map((id) => ({
  id,
  label: kanbanSortLabels[id],
}));

export const kanbanSortKey = "vellumark-kanban-sort";
export const remindersBannerKeyPrefix = "vellumark-reminders-banner-";

/** Distance in px the pointer must travel with the button held before a press becomes a drag. */
const dragThresholdPx = 5;

const errorText = (reason: unknown) => (reason instanceof Error ? reason.message : String(reason));

const firstWord = (name: string) => String(name ?? "").split(" ")[0];

const stageLabel = (stage: string) => dealStages.find((s) => s.id === stage)?.label ?? stage;

function readSort(): KanbanSort {
  try {
    const stored = localStorage.getItem(kanbanSortKey);
    return stored === "recent" || stored === "name" ? stored : "urgent";
  } catch {
    return "urgent";
  }
}

function storeSort(sort: KanbanSort): void {
  try {
    localStorage.setItem(kanbanSortKey, sort);
  } catch {
    // the choice simply is not remembered
  }
}

/** The cards in board order: by name, or most recently changed first ("urgent" and "recent"). */
export function sortCards(cards: readonly ClientCard[], sort: KanbanSort): ClientCard[] {
  const out = [...cards];
  if (sort === "name") return out.sort((a, b) => compareNames(a.name, b.name));
  const ts = (card: ClientCard) => (typeof card.updatedTs === "number" ? card.updatedTs : 0);
  return out.sort((a, b) => ts(b) - ts(a));
}

/**
 * The phone as the broker types it. A complete number is brought to the "+7" form at once. Ten
 * digits that start with 7 or 8 are left alone while typing: they are usually an eleven-digit
 * number still being typed (or one being corrected), and formatting them would turn the trunk
 * prefix into part of the number.
 */
export function phoneWhileTyping(text: string): string {
  if (!isValidPhone(text)) return text;
  const digits = phoneDigits(text);
  if (digits.length === 10 && (digits.startsWith("7") || digits.startsWith("8"))) return text;
  return formatPhone(text);
}

/** The stage of the column at a point of the window, if any. */
function stageAt(x: number, y: number): ClientStage | null {
  const hit = document.elementFromPoint(x, y)?.closest("[data-stage]");
  const stage = hit?.getAttribute("data-stage");
  return dealStages.some((s) => s.id === stage) ? (stage as ClientStage) : null;
}

/** A copy of the dragged card laid over the page, following the pointer. */
function makeDragCopy(card: HTMLElement, rect: DOMRect): HTMLElement {
  const copy = card.cloneNode(true) as HTMLElement;
  copy.removeAttribute("tabindex");
  copy.setAttribute("aria-hidden", "true");
  copy.dataset.dragCopy = "true";
  Object.assign(copy.style, {
    position: "fixed",
    left: `${rect.left}px`,
    top: `${rect.top}px`,
    width: `${rect.width}px`,
    height: `${rect.height}px`,
    pointerEvents: "none",
    zIndex: "9999",
    opacity: "0.92",
    transition: "none",
    animation: "none",
    transform: "rotate(2deg) scale(1.03)",
    margin: "0",
    boxShadow: "0 12px 28px rgba(0,0,0,.18)",
  });
  document.body.appendChild(copy);
  return copy;
}

interface KanbanCardProps {
  card: ClientCard;
  /** True while this card is being dragged. */
  dragging: boolean;
  onDragStart(id: string): void;
  onDragEnd(): void;
  /** The column under the dragged card changed (null: none). */
  onHoverStage(stage: ClientStage | null): void;
  /** A move by button or by a finished drag. */
  onMove(id: string, stage: ClientStage): void;
  onOpen(id: string): void;
}

/** One client on the board. */
const KanbanCard = memo(function KanbanCard({
  card,
  dragging,
  onDragStart,
  onDragEnd,
  onHoverStage,
  onMove,
  onOpen,
}: KanbanCardProps) {
  const ref = useRef<HTMLElement>(null);
  // Set once a drag starts so that the click that ends it does not open the card.
  const suppressClick = useRef(false);
  // Ends a drag in progress when the card goes away mid-drag.
  const cancelDrag = useRef<(() => void) | null>(null);

  useEffect(() => () => cancelDrag.current?.(), []);

  const index = dealStages.findIndex((s) => s.id === card.stage);
  const previous = index > 0 ? dealStages[index - 1] : undefined;
  const next = index >= 0 && index < dealStages.length - 1 ? dealStages[index + 1] : undefined;
  const counters = cardCounters(card);

  const onMouseDown = (event: React.MouseEvent) => {
    if (event.button !== 0 || !ref.current) return;
    if ((event.target as Element).closest("button, a, input, select, textarea")) return;
    event.preventDefault();
    const element = ref.current;
    const rect = element.getBoundingClientRect();
    const start = { x: event.clientX, y: event.clientY };
    const offset = { x: start.x - rect.left, y: start.y - rect.top };
    const from = card.stage;
    let copy: HTMLElement | null = null;
    let under: ClientStage | null = null;

    const finish = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", release);
      cancelDrag.current = null;
      copy?.remove();
    };
    const move = (e: MouseEvent) => {
      if (!copy) {
        if (Math.hypot(e.clientX - start.x, e.clientY - start.y) < dragThresholdPx) return;
        copy = makeDragCopy(element, rect);
        suppressClick.current = true;
        onDragStart(card.id);
      }
      copy.style.left = `${e.clientX - offset.x}px`;
      copy.style.top = `${e.clientY - offset.y}px`;
      const stage = stageAt(e.clientX, e.clientY);
      if (stage !== under) {
        under = stage;
        onHoverStage(stage);
      }
    };
    const release = (e: MouseEvent) => {
      const started = copy !== null;
      finish();
      if (!started) return;
      const stage = stageAt(e.clientX, e.clientY);
      if (stage && stage !== from) onMove(card.id, stage);
      onDragEnd();
      // The click that follows this release is still to come; clear the mark after it.
      setTimeout(() => {
        suppressClick.current = false;
      }, 0);
    };
    cancelDrag.current = finish;
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", release);
  };

  const open = () => {
    if (!suppressClick.current) onOpen(card.id);
  };

  return (
    <article
      ref={ref}
      tabIndex={0}
      aria-label={card.name}
      data-client-id={card.id}
      onMouseDown={onMouseDown}
      onClick={open}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget) return;
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          open();
        }
      }}
      className={cn(
        "cursor-pointer select-none rounded-lg border border-border bg-card p-3 shadow-xs transition-[transform,opacity,box-shadow] hover:shadow-md",
        dragging && "rotate-1 scale-[1.02] opacity-60",
      )}
    >
      <div className="truncate text-sm font-semibold">{card.name}</div>
      <div className="mt-0.5 truncate text-xs text-muted-foreground">{card.object}</div>
      <div className="mt-2 flex flex-wrap gap-1">
        {counters.yellow > 0 && (
          <span className="badge-yellow">⚠ {counters.yellow} без данных</span>
        )}
        {counters.blue > 0 && <span className="badge-blue">i {counters.blue} проверить</span>}
        {counters.yellow === 0 && counters.blue === 0 && (
          <span className="badge-green">все поля заполнены</span>
        )}
      </div>
      {isValidPhone(card.phone) && (
        <div className="mt-2 flex items-center gap-1.5 text-xs text-muted-foreground">
          <Phone className="size-3" />
          <span>{card.phone}</span>
        </div>
      )}
      <div className="mt-2 flex items-center gap-1 border-t border-border/70 pt-2">
        {(
          [
            ["Переместить назад", previous, ChevronLeft],
            ["Переместить вперёд", next, ChevronRight],
          ] as const
        ).map(([label, target, Icon]) => (
          <Button
            key={label}
            variant="ghost"
            size="icon-sm"
            title={label}
            aria-label={label}
            disabled={!target}
            onClick={(event) => {
              event.stopPropagation();
              if (target) onMove(card.id, target.id);
            }}
          >
            <Icon />
          </Button>
        ))}
        <span className="ml-auto text-[11px] text-muted-foreground">{card.updated}</span>
      </div>
    </article>
  );
});

/**
 * Cards a column draws at first and adds per batch: a little more than a column shows on a
 * common screen. Each card drawn costs time on every search keystroke.
 */
export const columnBatchSize = 6;

interface KanbanColumnProps extends Omit<KanbanCardProps, "card" | "dragging"> {
  stage: DealStage;
  /** The column's cards in board order. */
  cards: readonly ClientCard[];
  /** True while a dragged card is over this column. */
  highlighted: boolean;
  draggingId: string | null;
}

/**
 * One stage column, the drop target of dragged cards. A long column draws its cards in batches
 * as its list is scrolled.
 */
const KanbanColumn = memo(function KanbanColumn({
  stage,
  cards,
  highlighted,
  draggingId,
  ...cardProps
}: KanbanColumnProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const { limit, onScroll } = useScrollBatches(cards.length, listRef, columnBatchSize);
  const drawn = cards.length > limit ? cards.slice(0, limit) : cards;

  return (
    <section
      data-stage={stage.id}
      aria-label={stage.label}
      className={cn(
        "flex min-w-[11rem] flex-1 basis-0 flex-col rounded-lg border border-border",
        // A background utility would cover the highlight's own background.
        highlighted ? "col-drop" : "bg-secondary/40",
      )}
    >
      <div className="col-head">
        <span className="micro">{stage.label}</span>
        <span className="text-xs font-semibold text-muted-foreground">{cards.length}</span>
      </div>
      <div
        ref={listRef}
        onScroll={onScroll}
        className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-3"
      >
        {cards.length === 0 ? (
          <div className="rounded-md border border-dashed border-border p-4 text-center text-xs text-muted-foreground">
            перетащите карточку сюда
          </div>
        ) : (
          drawn.map((card) => (
            <KanbanCard
              key={card.id}
              card={card}
              dragging={draggingId === card.id}
              {...cardProps}
            />
          ))
        )}
      </div>
    </section>
  );
});

function bannerKey(): string {
  return remindersBannerKeyPrefix + todayKey();
}

function bannerClosedToday(): boolean {
  try {
    return Boolean(localStorage.getItem(bannerKey()));
  } catch {
    return false;
  }
}

/** The reminders due today or earlier, over all cards; closed for the rest of the local day. */
function RemindersBanner({ cards, onClose }: { cards: readonly ClientCard[]; onClose(): void }) {
  const today = todayKey();
  const due = dueReminders(cards, today);
  if (due.length === 0 || bannerClosedToday()) return null;
  return (
    <section
      data-testid="reminders-banner"
      className="sheet-in mx-6 mt-4 flex items-start gap-3 rounded-lg border border-[hsl(var(--hl-yellow-bd)/.5)] bg-[hsl(var(--hl-yellow-bg)/.45)] px-4 py-3 text-sm"
    >
      <div className="min-w-0 flex-1">
        <div className="font-semibold">Напоминания сегодня: {due.length}</div>
        <ul className="mt-1.5 space-y-1">
          {due.map(({ client, reminder }) => (
            <li key={`${client.id}/${reminder.id}`} className="flex flex-wrap items-center gap-1.5">
              <span className="text-muted-foreground">
                {reminder.date === today ? "сегодня" : `просрочено ${formatDateRu(reminder.date)}`}
              </span>
              <Link to={`/client/${client.id}`} className="font-medium text-primary underline">
                {client.name}
              </Link>
              <span>— {reminder.note}</span>
              <span className="badge-gray">{reminderKinds[reminder.kind] ?? reminder.kind}</span>
            </li>
          ))}
        </ul>
      </div>
      <button
        type="button"
        title="Скрыть плашку до завтра"
        aria-label="Скрыть плашку до завтра"
        className="rounded p-1 text-muted-foreground hover:bg-black/5 hover:text-foreground"
        onClick={() => {
          try {
            localStorage.setItem(bannerKey(), String(Date.now()));
          } catch {
            // without storage the banner hides only until the page is drawn again
          }
          onClose();
        }}
      >
        <X className="size-4" />
      </button>
    </section>
  );
}

interface NewClientDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Called with the trimmed name and the typed phone; the dialog then empties itself. */
  onCreate(name: string, phone: string): void;
}

/** The new-client dialog. What was typed stays when the dialog is closed without creating. */
function NewClientDialog({ open, onOpenChange, onCreate }: NewClientDialogProps) {
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");
  const [error, setError] = useState("");

  const create = () => {
    const trimmed = name.trim();
    if (trimmed === "") {
      setError("Введите ФИО клиента — без этого карточку не создать");
      return;
    }
    setName("");
    setPhone("");
    setError("");
    onCreate(trimmed, phone);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Новый клиент</DialogTitle>
          <DialogDescription>
            Карточка создаётся локально, на этом компьютере. Документы можно добавить сразу или
            позже.
          </DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            create();
          }}
        >
          <div className="grid gap-2">
            <Label htmlFor="new-client-name">ФИО клиента</Label>
            <Input
              id="new-client-name"
              autoFocus
              value={name}
              placeholder="Иванов Иван Иванович"
              aria-invalid={error !== "" || undefined}
              onChange={(event) => {
                setName(event.target.value);
                setError("");
              }}
            />
            {error && <div className="text-xs text-destructive">{error}</div>}
          </div>
          <div className="grid gap-2">
            <Label htmlFor="new-client-phone">Телефон</Label>
            <Input
              id="new-client-phone"
              type="tel"
              value={phone}
              placeholder="+7 900 000-00-00"
              onChange={(event) => setPhone(phoneWhileTyping(event.target.value))}
              onBlur={() => setPhone((typed) => formatPhone(typed))}
            />
            <div className="text-xs text-muted-foreground">
              Можно ввести как угодно: 8 900 000-00-00, +79000000000, 9000000000 — приложение
              приведёт к формату +7, номер станет кликабельным.
            </div>
          </div>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Отмена
            </Button>
            <Button type="submit">Создать</Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

/**
 * Makes the new client's folder under the chosen clients folder and links it to the card. Without
 * a chosen folder it only says so; a failure leaves the card without a folder and says why.
 */
async function makeClientFolder(card: ClientCard, rerender: () => void): Promise<void> {
  try {
    const root = await getSetting("clients_folder");
    if (typeof root !== "string" || root === "") {
      toast("Папка клиентов не выбрана", {
        description:
          "Укажите её в Настройках — папка клиента будет создаваться здесь автоматически.",
      });
      return;
    }
    const path = await createClientFolder(folderBaseName(card.name));
    updateCard(card.id, { folderLink: path });
    appendHistory(card.id, `Создана папка клиента: ${path}`);
    rerender();
  } catch (reason) {
    toast.error("Не удалось создать папку клиента", { description: errorText(reason) });
  }
}

/** The Kanban board, the program's start page. */
export default function KanbanPage() {
  const navigate = useNavigate();
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<KanbanSort>(readSort);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const [dropStage, setDropStage] = useState<ClientStage | null>(null);

  const all = listCards();
  const shown = useMemo(
    () => sortCards(all.filter(cardMatcher(search)), sort),
    [all, search, sort],
  );
  const columns = useMemo(() => {
    const byStage = new Map<ClientStage, ClientCard[]>(dealStages.map((s) => [s.id, []]));
    for (const card of shown) byStage.get(card.stage)?.push(card);
    return byStage;
  }, [shown]);

  const chooseSort = (next: KanbanSort) => {
    setSort(next);
    storeSort(next);
  };

  const move = useCallback((id: string, stage: ClientStage) => {
    const card = findCard(id);
    if (!card || card.stage === stage) return;
    changeStage(id, stage);
    rerender();
    toast.success(`${firstWord(card.name)} → «${stageLabel(stage)}»`);
  }, []);

  const open = useCallback((id: string) => navigateRef.current(`/client/${id}`), []);
  const dragStart = useCallback((id: string) => setDraggingId(id), []);
  const dragEnd = useCallback(() => {
    setDraggingId(null);
    setDropStage(null);
  }, []);

  const create = useCallback((name: string, phone: string) => {
    const card = createCard(name, phone.trim() === "" ? "телефон не указан" : formatPhone(phone));
    setDialogOpen(false);
    rerender();
    toast.success("Клиент создан — колонка «Новый»", {
      description: "Ссылка для загрузки документов — в карточке клиента.",
    });
    void makeClientFolder(card, rerender);
  }, []);

  return (
    <div className="flex h-full min-w-0 flex-col">
      <header className="flex flex-wrap items-center gap-3 px-6 py-4">
        <div className="mr-auto flex items-baseline gap-3">
          <h1 className="text-xl font-semibold">Канбан</h1>
          <span
            data-testid="kanban-counter"
            className="hidden text-sm text-muted-foreground md:inline"
          >
            {shown.length} из {all.length} клиентов
          </span>
        </div>
        <SearchField value={search} onChange={setSearch} />
        <SortButtons
          label="Порядок карточек"
          options={kanbanSortOptions}
          value={sort}
          onChange={chooseSort}
        />
        <Button onClick={() => setDialogOpen(true)}>
          <Plus />
          Новый клиент
        </Button>
      </header>

      <RemindersBanner cards={all} onClose={rerender} />

      <div data-testid="kanban-board" className="flex min-h-0 flex-1 gap-3 overflow-x-auto p-6">
        {dealStages.map((stage) => (
          <KanbanColumn
            key={stage.id}
            stage={stage}
            cards={columns.get(stage.id) ?? []}
            highlighted={draggingId !== null && dropStage === stage.id}
            draggingId={draggingId}
            onDragStart={dragStart}
            onDragEnd={dragEnd}
            onHoverStage={setDropStage}
            onMove={move}
            onOpen={open}
          />
        ))}
      </div>

      <NewClientDialog open={dialogOpen} onOpenChange={setDialogOpen} onCreate={create} />
    </div>
  );
}
