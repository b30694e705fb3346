// One stage column of the board, the drop target of dragged cards. A long column draws its
// cards in batches as its list is scrolled.
import { memo, useRef } from "react";

import type { ClientCard } from "@/lib/clients/clientCard";
import type { DealStage } from "@/lib/catalogue/dealStages";
import { useScrollBatches } from "@/lib/clients/useScrollBatches";
import { cn } from "@/lib/format/classNames";
import { KanbanCard, type KanbanCardProps } from "./KanbanCard";

/**
 * Cards a column draws at first and adds per batch: a little more than a column shows on a
 * common screen. Each card drawn costs time on every search keystroke.
 */
const columnBatchSize = 6;

interface KanbanColumnProps extends Omit<KanbanCardProps, "card" | "dragging"> {
  stage: DealStage;
  /** The column's cards in board order. */
  cards: readonly ClientCard[];
  /** True while a dragged card is over this column. */
  highlighted: boolean;
  draggingId: string | null;
}

export const KanbanColumn = memo(function KanbanColumn({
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
