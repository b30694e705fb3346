// Files dragged onto the window. The shell tells the page about a drag over the window and about
// the drop, after it has queued the dropped files in the core. The frame listens once; the page
// that takes drops (the client card) registers a handler here. A drop that reaches no handler is
// taken out of the core's queue and thrown away, with a notice, so that files dropped on the
// board are never imported into the next card that receives a drop.
import { shellBridge } from "./bridge";
import { takeDroppedFiles } from "./commandApi";

/** What a drag over the window does. */
export type DropEventType = "enter" | "over" | "drop" | "leave";

/** One drag event of the window. */
export interface WindowDropEvent {
  type: DropEventType;
  /** Paths of the dragged files, where the shell gives them ("enter", "drop"). */
  paths: string[];
}

export type WindowDropHandler = (event: WindowDropEvent) => void;

/** The shell's event names for each kind of drag event. */
const shellEvents: Readonly<Record<string, DropEventType>> = {
  "drag-enter": "enter",
  "drag-over": "over",
  "drag-drop": "drop",
  "drag-leave": "leave",
};

const handlers: WindowDropHandler[] = [];

function pathsOf(payload: unknown): string[] {
  const paths = (payload as { paths?: unknown } | null)?.paths;
  return Array.isArray(paths) ? paths.filter((p): p is string => typeof p === "string") : [];
}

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
 * Outside the program's window there is nothing to listen to.
 */
export async function listenWindowDrops(unclaimed: () => void): Promise<() => void> {
  const bridge = shellBridge();
  if (!bridge) return () => undefined;
  const ids: number[] = [];
  for (const [name, type] of Object.entries(shellEvents)) {
    try {
      ids.push(
        await bridge.listen(name, (message) =>
          routeDropEvent({ type, paths: pathsOf(message?.payload) }, unclaimed),
        ),
      );
    } catch {
      // A shell without this event simply never sends it.
    }
  }
  return () => {
    for (const id of ids) void bridge.unlisten(id);
  };
}
