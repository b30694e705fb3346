// The board of client deals: one column per deal stage, search, three orders, moves by buttons
// and by dragging with the mouse, the reminders that are due, and the new-client dialog, which
// also makes the client's folder on disk. The page reads the client store when it renders and
// re-renders after its own changes; it does not subscribe to the store.
import { useCallback, useMemo, useReducer, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { Plus } from "lucide-react";
import { toast } from "sonner";

import { SearchField, SortButtons } from "@/components/ListControls";
import { Button } from "@/components/ui/button";
import { cardMatcher, compareNames } from "@/lib/clients/cardSearch";
import { firstWord, phonePlaceholder, type ClientCard } from "@/lib/clients/clientCard";
import {
  changeStage,
  createCard,
  findCard,
  listCards,
  whenCardStored,
} from "@/lib/clients/clientStore";
import { linkMadeFolder } from "@/lib/clients/clientFolderLink";
import { createClientFolder, errorText, folderBaseName, getSetting } from "@/lib/bridge/commandApi";
import { settingKeys } from "@/lib/bridge/settingKeys";
import { dealStages, stageLabel, type ClientStage } from "@/lib/catalogue/dealStages";
import { formatTypedPhone } from "@/lib/format/phone";
import { pluralRu } from "@/lib/format/plural";
import { KanbanColumn } from "./kanban/KanbanColumn";
import { NewClientDialog } from "./kanban/NewClientDialog";
import { RemindersBanner } from "./kanban/RemindersBanner";

type KanbanSort = "urgent" | "recent" | "name";

/** The sort choices in display order. */
const kanbanSortOptions: readonly { id: KanbanSort; label: string }[] = [
  { id: "urgent", label: "Сначала срочные" },
  { id: "recent", label: "Сначала свежие" },
  { id: "name", label: "По имени А–Я" },
];

const sortKey = "vellumark-kanban-sort";

/**
 * How long after a move clicks on cards are taken as the rest of a double click. The second click
 * of a double click on "→" lands on whatever card has taken the moved card's place: it must
 * neither open that client nor move it too. Half a second is the longest double-click time that
 * desktops set by default: shorter, a slow double click would still open or move the next card;
 * longer, a deliberate click on it soon after a move would be lost.
 */
export const afterMoveMs = 500;

function readSort(): KanbanSort {
  try {
    const stored = localStorage.getItem(sortKey);
    return stored === "recent" || stored === "name" ? stored : "urgent";
  } catch {
    return "urgent";
  }
}

function storeSort(sort: KanbanSort): void {
  try {
    localStorage.setItem(sortKey, sort);
  } catch {
    // the choice simply is not remembered
  }
}

/** The cards in board order: by name, or most recently changed first ("urgent" and "recent"). */
function sortCards(cards: readonly ClientCard[], sort: KanbanSort): ClientCard[] {
  const out = [...cards];
  if (sort === "name") return out.sort((a, b) => compareNames(a.name, b.name));
  const ts = (card: ClientCard) => (typeof card.updatedTs === "number" ? card.updatedTs : 0);
  return out.sort((a, b) => ts(b) - ts(a));
}

/**
 * Makes the new client's folder under the chosen clients folder and links it to the card. Without
 * a chosen folder it only says so; a failure leaves the card without a folder and says why. The
 * folder is made once the database holds the client, which the core records it for: should the
 * program stop before the card is saved with its link, the card finds the folder when it opens.
 */
async function makeClientFolder(card: ClientCard, rerender: () => void): Promise<void> {
  try {
    const root = await getSetting(settingKeys.clientsFolder);
    if (typeof root !== "string" || root === "") {
      toast("Папка клиентов не выбрана", {
        description:
          "Укажите её в Настройках — папка клиента будет создаваться здесь автоматически.",
      });
      return;
    }
    await whenCardStored(card.id, "папка клиента не создана.");
    const path = await createClientFolder(folderBaseName(card.name), card.id);
    linkMadeFolder(card.id, path);
    rerender();
  } catch (reason) {
    toast.error("Не удалось создать папку клиента", { description: errorText(reason) });
  }
}

/** The Kanban board, the program's start page. */
export default function KanbanPage() {
  const navigate = useNavigate();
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

  // After "из" the noun stands in the genitive: "из 1 клиента", "из 5 клиентов".
  const counter = `${shown.length} из ${all.length} ${pluralRu(all.length, ["клиента", "клиентов", "клиентов"])}`;

  const chooseSort = (next: KanbanSort) => {
    setSort(next);
    storeSort(next);
  };

  const lastMove = useRef({ id: "", at: Number.NEGATIVE_INFINITY });
  const justMoved = () => Date.now() - lastMove.current.at < afterMoveMs;

  const move = useCallback((id: string, stage: ClientStage, clickCount = 0) => {
    const card = findCard(id);
    if (!card || card.stage === stage) return;
    if (clickCount >= 2 && lastMove.current.id !== id && justMoved()) return;
    lastMove.current = { id, at: Date.now() };
    changeStage(id, stage);
    rerender();
    toast.success(`${firstWord(card.name)} → «${stageLabel(stage)}»`);
  }, []);

  const open = useCallback(
    (id: string) => {
      if (!justMoved()) navigate(`/client/${id}`);
    },
    [navigate],
  );
  const dragStart = useCallback((id: string) => setDraggingId(id), []);
  const dragEnd = useCallback(() => {
    setDraggingId(null);
    setDropStage(null);
  }, []);

  const create = useCallback((name: string, phone: string) => {
    const typed = formatTypedPhone(phone);
    const card = createCard(name, typed === "" ? phonePlaceholder : typed);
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
            {counter}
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

      <RemindersBanner cards={all} />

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
