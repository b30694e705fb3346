import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";
import { BRIDGE_NAME } from "./bridge";

let bridge: FakeBridge;
let drops: typeof import("./windowDrops");
/** The shell's listeners by event name, as the page registered them. */
let shellListeners: Map<string, (message: { event: string; payload: unknown }) => void>;

beforeEach(async () => {
  vi.resetModules();
  bridge = installFakeBridge({ take_dropped_files: () => [{ name: "a.pdf", token: "t" }] });
  shellListeners = new Map();
  let next = 0;
  bridge.listen = (event, handler) => {
    shellListeners.set(event, handler);
    return Promise.resolve(++next);
  };
  drops = await import("./windowDrops");
});

afterEach(removeFakeBridge);

const shell = (event: string, payload: unknown = {}) =>
  shellListeners.get(event)!({ event, payload });

it("hands drags to the card's handler, and takes and discards a drop nobody takes", async () => {
  const unclaimed = vi.fn();
  await drops.listenWindowDrops(unclaimed);
  expect([...shellListeners.keys()].sort()).toEqual([
    "drag-drop",
    "drag-enter",
    "drag-leave",
    "drag-over",
  ]);

  const heard: unknown[] = [];
  const remove = await drops.onWindowDrop((event) => heard.push(event));
  shell("drag-enter", { paths: ["/x/a.pdf"], position: { x: 3, y: 4 } });
  shell("drag-drop", { paths: ["/x/a.pdf", 5], position: { x: 5, y: 6 } });
  expect(heard).toEqual([
    { type: "enter", paths: ["/x/a.pdf"], position: { x: 3, y: 4 } },
    { type: "drop", paths: ["/x/a.pdf"], position: { x: 5, y: 6 } },
  ]);
  expect(bridge.count("take_dropped_files")).toBe(0);

  // The card page has gone: the board shows, and its drop must not wait in the queue for the
  // next card.
  remove();
  shell("drag-over");
  shell("drag-drop", { paths: ["/x/a.pdf"] });
  await vi.waitFor(() => expect(unclaimed).toHaveBeenCalledTimes(1));
  expect(bridge.count("take_dropped_files")).toBe(1);
  expect(heard).toHaveLength(2);
});

it("gives the drop to the newest handler only", async () => {
  await drops.listenWindowDrops(() => undefined);
  const first = vi.fn();
  const second = vi.fn();
  await drops.onWindowDrop(first);
  const removeSecond = await drops.onWindowDrop(second);
  shell("drag-drop");
  removeSecond();
  shell("drag-drop");
  expect(second).toHaveBeenCalledTimes(1);
  expect(first).toHaveBeenCalledTimes(1);
});

it("listens to nothing outside the program's window", async () => {
  delete (window as unknown as Record<string, unknown>)[BRIDGE_NAME];
  const stop = await drops.listenWindowDrops(() => undefined);
  expect(shellListeners.size).toBe(0);
  stop();
});
