// Files dragged onto the window. The shell tells the page about a drag over the window and about
// the drop, after it has queued the dropped files in the core. The frame listens once; the page
// that takes drops (the client card) registers a handler here. A drop that reaches no handler is
// taken out of the core's queue and thrown away, with a notice, so that files dropped on the
// board are never imported into the next card that receives a drop.
import { takeDroppedFiles } from "./commandApi";
import { listenFileDrags, type FileDragEvent } from "./fileDrags";

/** One drag event of the window, as the shell reports it. */
export type WindowDropEvent = FileDragEvent;

export type WindowDropHandler = (event: WindowDropEvent) => void;

const handlers: WindowDropHandler[] = [];

/**
 * Registers the handler of the page that takes drops; resolves with the function that removes it.
 * Only the newest registered handler hears the events.
 */
export function onWindowDrop(handler: WindowDropHandler): Promise<() => void> {
  handlers.push(handler);
  return Promise.resolve(() => {
    const index = handlers.lastIndexOf(handler);
    if (index >= 0) handlers.splice(index, 1);
  });
}

/**
 * Hands one shell event to the page's handler. A drop with no page to take it has its files
 * taken out of the queue and dropped; `unclaimed` then says so to the user.
 */
export function routeDropEvent(event: WindowDropEvent, unclaimed: () => void): void {
  const handler = handlers.at(-1);
  if (handler) {
    handler(event);
    return;
  }
  if (event.type !== "drop") return;
  takeDroppedFiles().then(
    () => unclaimed(),
    () => unclaimed(),
  );
}

/**
 * The frame's one listener of the shell's drag events; resolves with the function that ends it.
 * Outside the program's window, or in a shell that cannot report drags, there is nothing to hear.
 */
export async function listenWindowDrops(unclaimed: () => void): Promise<() => void> {
  try {
    return await listenFileDrags((event) => routeDropEvent(event, unclaimed));
  } catch {
    return () => undefined;
  }
}
