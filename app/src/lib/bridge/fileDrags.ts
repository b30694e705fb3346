// Files dragged over the program's window, as the shell reports them. WebKit gives the page no
// files of a desktop drag: the shell reads their paths and tells the page through its bridge
// events, and at the drop it first queues the files for `takeDroppedFiles` and then tells the page.
import { shellBridge } from "./bridge";

/** Where the pointer is, in the page's pixels from the window's top left corner. */
export interface DragPosition {
  x: number;
  y: number;
}

/** One moment of a drag of files over the window. */
export type FileDragEvent =
  | { type: "enter"; paths: string[]; position: DragPosition }
  | { type: "over"; position: DragPosition }
  | { type: "drop"; paths: string[]; position: DragPosition }
  | { type: "leave" };

// The shell's event names and the kind of drag moment each one reports. The window emits them
// (core/src/shell/main_window.cpp); the core's `shared_facts` test holds the two sets of names to
// each other.
const shellEvents = [
  ["drag-enter", "enter"],
  ["drag-over", "over"],
  ["drag-drop", "drop"],
  ["drag-leave", "leave"],
] as const;

type Payload = { paths?: unknown; position?: { x?: unknown; y?: unknown } } | null | undefined;

const number = (value: unknown) =>
  typeof value === "number" && Number.isFinite(value) ? value : 0;

function positionOf(payload: Payload): DragPosition {
  return { x: number(payload?.position?.x), y: number(payload?.position?.y) };
}

function pathsOf(payload: Payload): string[] {
  const paths = payload?.paths;
  return Array.isArray(paths)
    ? paths.filter((path): path is string => typeof path === "string")
    : [];
}

function toEvent(type: FileDragEvent["type"], value: unknown): FileDragEvent {
  const payload = (typeof value === "object" ? value : null) as Payload;
  switch (type) {
    case "enter":
    case "drop":
      return { type, paths: pathsOf(payload), position: positionOf(payload) };
    case "over":
      return { type, position: positionOf(payload) };
    case "leave":
      return { type };
  }
}

/**
 * Registers `handler` for the drags of files over the window. Resolves with the function that
 * removes it; calling that function more than once does nothing more. Outside the program's
 * window no drag is ever reported and the function does nothing.
 */
export async function listenFileDrags(
  handler: (event: FileDragEvent) => void,
): Promise<() => void> {
  const bridge = shellBridge();
  if (!bridge) return () => {};
  const registered = await Promise.allSettled(
    shellEvents.map(([name, type]) =>
      bridge.listen(name, (message) => handler(toEvent(type, message.payload))),
    ),
  );
  const ids = registered.flatMap((result) => (result.status === "fulfilled" ? [result.value] : []));
  let removed = false;
  const remove = () => {
    if (removed) return;
    removed = true;
    for (const id of ids) void bridge.unlisten(id);
  };
  const failure = registered.find((result) => result.status === "rejected");
  if (failure) {
    // Half a registration would report drags that never end: none of it stays.
    remove();
    throw failure.reason;
  }
  return remove;
}
