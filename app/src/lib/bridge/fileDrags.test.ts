import { afterEach, describe, expect, it, vi } from "vitest";

import { BRIDGE_NAME } from "./bridge";
import { listenFileDrags, type FileDragEvent } from "./fileDrags";
import { installFakeBridge, removeFakeBridge } from "@/test/fakeBridge";

afterEach(removeFakeBridge);

describe("listenFileDrags", () => {
  it("reports each moment of a drag with its paths and position", async () => {
    const bridge = installFakeBridge({});
    const seen: FileDragEvent[] = [];
    await listenFileDrags((event) => seen.push(event));

    bridge.emit("drag-enter", { paths: ["/home/b/скан.pdf"], position: { x: 10, y: 20 } });
    bridge.emit("drag-over", { position: { x: 11, y: 21 } });
    bridge.emit("drag-leave", {});
    bridge.emit("drag-drop", { paths: ["/a.pdf", "/b.jpg"], position: { x: 5, y: 6 } });
    bridge.emit("drag-something-else", {});

    expect(seen).toEqual([
      { type: "enter", paths: ["/home/b/скан.pdf"], position: { x: 10, y: 20 } },
      { type: "over", position: { x: 11, y: 21 } },
      { type: "leave" },
      { type: "drop", paths: ["/a.pdf", "/b.jpg"], position: { x: 5, y: 6 } },
    ]);
  });

  it("reads a malformed payload as no paths at the top left corner", async () => {
    const bridge = installFakeBridge({});
    const seen: FileDragEvent[] = [];
    await listenFileDrags((event) => seen.push(event));

    bridge.emit("drag-enter", null);
    bridge.emit("drag-drop", { paths: ["/a.pdf", 7], position: { x: "1", y: Number.NaN } });

    expect(seen).toEqual([
      { type: "enter", paths: [], position: { x: 0, y: 0 } },
      { type: "drop", paths: ["/a.pdf"], position: { x: 0, y: 0 } },
    ]);
  });

  it("stops reporting once removed, and removing twice is harmless", async () => {
    const bridge = installFakeBridge({});
    const handler = vi.fn();
    const remove = await listenFileDrags(handler);
    expect(bridge.listenerCount()).toBe(4);

    remove();
    remove();
    bridge.emit("drag-drop", { paths: ["/a.pdf"], position: { x: 1, y: 1 } });

    expect(handler).not.toHaveBeenCalled();
    expect(bridge.listenerCount()).toBe(0);
  });

  it("keeps nothing registered when the shell refuses a part of the registration", async () => {
    const bridge = installFakeBridge({});
    const listen = bridge.listen.bind(bridge);
    bridge.listen = (event, handler) =>
      event === "drag-leave" ? Promise.reject("no such event") : listen(event, handler);

    await expect(listenFileDrags(() => {})).rejects.toBe("no such event");
    expect(bridge.listenerCount()).toBe(0);
  });

  it("does nothing outside the program's window", async () => {
    expect((window as unknown as Record<string, unknown>)[BRIDGE_NAME]).toBeUndefined();
    const remove = await listenFileDrags(() => {
      throw new Error("no drag can happen here");
    });
    expect(() => remove()).not.toThrow();
  });
});
