// Dragging a board card with the mouse. A press that travels 5 px with the button held becomes a
// drag: a copy of the card follows the pointer above the page, the column under the pointer is
// reported as it changes, and the release over another column moves the card there.
import { useEffect, useRef, type MouseEvent as ReactMouseEvent, type RefObject } from "react";

import { dealStages, type ClientStage } from "@/lib/catalogue/dealStages";

/** Distance in px the pointer must travel with the button held before a press becomes a drag. */
const dragThresholdPx = 5;

/** What the board is told about one card's drag. */
export interface CardDragHandlers {
  /** A drag of this card started. */
  onDragStart(id: string): void;
  /** The drag ended, with or without a move. */
  onDragEnd(): void;
  /** The column under the dragged card changed (null: none). */
  onHoverStage(stage: ClientStage | null): void;
  /**
   * The card was released over another column, or a move button was clicked (`clickCount`: the
   * click's count, 2 for the second click of a double click).
   */
  onMove(id: string, stage: ClientStage, clickCount?: number): void;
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

/**
 * The mouse drag of one card (`ref` on the card's element). Returns the press handler for the
 * card and `clickOpens`, false while the click that ends a drag is still to come.
 */
export function useCardDrag(
  ref: RefObject<HTMLElement | null>,
  card: { id: string; stage: ClientStage },
  handlers: CardDragHandlers,
): { onMouseDown(event: ReactMouseEvent): void; clickOpens(): boolean } {
  // Set once a drag starts so that the click that ends it does not open the card.
  const suppressClick = useRef(false);
  // Ends a drag in progress when the card goes away mid-drag (a search or a change elsewhere
  // can take it off the board while the button is held): the copy goes, and the board is told,
  // so that no column stays marked.
  const cancelDrag = useRef<(() => void) | null>(null);

  useEffect(() => () => cancelDrag.current?.(), []);

  const onMouseDown = (event: ReactMouseEvent) => {
    if (event.button !== 0 || !ref.current) return;
    if ((event.target as Element).closest("button, a, input, select, textarea")) return;
    event.preventDefault();
    const element = ref.current;
    const rect = element.getBoundingClientRect();
    const start = { x: event.clientX, y: event.clientY };
    const offset = { x: start.x - rect.left, y: start.y - rect.top };
    const { id, stage: from } = card;
    const { onDragStart, onDragEnd, onHoverStage, onMove } = handlers;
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
        onDragStart(id);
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
      if (stage && stage !== from) onMove(id, stage);
      onDragEnd();
      // The click that follows this release is still to come; clear the mark after it.
      setTimeout(() => {
        suppressClick.current = false;
      }, 0);
    };
    cancelDrag.current = () => {
      const started = copy !== null;
      finish();
      if (started) onDragEnd();
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", release);
  };

  return { onMouseDown, clickOpens: () => !suppressClick.current };
}
