// Drawing a long list in batches: as many items as fill the visible part of the scrolling list
// and a margin below it, and another batch each time the list is scrolled near its end. A list
// of thousands of clients then draws and filters as fast as a short one.
import { useCallback, useEffect, useState, type RefObject } from "react";

/** Distance from the end of the list, in px, at which the next batch is drawn. */
const fillMarginPx = 300;

/**
 * The number of items of a list of `total` to draw inside the scrolling element `listRef`, and the
 * scroll handler to put on that element. Items come `batch` at a time (the first batch should
 * about fill the visible part); the number only grows while the page lives.
 */
export function useScrollBatches(
  total: number,
  listRef: RefObject<HTMLElement | null>,
  batch: number,
): { limit: number; onScroll: () => void } {
  const [limit, setLimit] = useState(batch);
  const onScroll = useCallback(() => {
    const list = listRef.current;
    if (!list || total <= limit) return;
    if (list.scrollTop + list.clientHeight + fillMarginPx >= list.scrollHeight)
      setLimit((n) => n + batch);
  }, [listRef, total, limit, batch]);
  // After each drawing: a list that does not yet reach the margin gets the next batch.
  useEffect(onScroll, [onScroll]);
  return { limit, onScroll };
}
