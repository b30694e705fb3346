// One client on the board: name and object, the state of the core fields, the phone, the move
// buttons and when the card last changed. A click, Enter or Space opens the card; the mouse
// drags it to another column.
import { memo, useRef } from "react";
import { ChevronLeft, ChevronRight, Phone } from "lucide-react";

import { Button } from "@/components/ui/button";
import type { ClientCard } from "@/lib/clients/clientCard";
import { dealStages } from "@/lib/catalogue/dealStages";
import { isValidPhone } from "@/lib/format/phone";
import { cardCounters } from "@/lib/clients/readiness";
import { updatedLabel } from "@/lib/format/updatedLabel";
import { cn } from "@/lib/format/classNames";
import { useCardDrag, type CardDragHandlers } from "./useCardDrag";

export interface KanbanCardProps extends CardDragHandlers {
  card: ClientCard;
  /** True while this card is being dragged. */
  dragging: boolean;
  onOpen(id: string): void;
}

export const KanbanCard = memo(function KanbanCard({
  card,
  dragging,
  onOpen,
  ...dragHandlers
}: KanbanCardProps) {
  const ref = useRef<HTMLElement>(null);
  const drag = useCardDrag(ref, card, dragHandlers);

  const index = dealStages.findIndex((s) => s.id === card.stage);
  const previous = index > 0 ? dealStages[index - 1] : undefined;
  const next = index >= 0 && index < dealStages.length - 1 ? dealStages[index + 1] : undefined;
  const counters = cardCounters(card);

  const open = () => {
    if (drag.clickOpens()) onOpen(card.id);
  };

  return (
    <article
      ref={ref}
      tabIndex={0}
      aria-label={card.name}
      data-client-id={card.id}
      onMouseDown={drag.onMouseDown}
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
              if (target) dragHandlers.onMove(card.id, target.id, event.detail);
            }}
          >
            <Icon />
          </Button>
        ))}
        <span className="ml-auto text-[11px] text-muted-foreground">
          {updatedLabel(card.updatedTs)}
        </span>
      </div>
    </article>
  );
});
