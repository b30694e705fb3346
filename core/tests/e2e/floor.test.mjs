// The benchmarks' floor window: the program records the replies its page received, and the floor
// window, started on them under the same virtual display, serves the same interface and reaches
// the drawn board with the page's own moments recorded. One short run of each; nothing is timed.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { makeFolders } from "./program.mjs";
import { timedRun } from "../../bench/page_timing.mjs";

const floorWindow = process.env.VELLUMARK_FLOOR_WINDOW;

test("the floor window answers the page with the program's recorded replies", async () => {
  const folders = makeFolders();
  try {
    const replies = path.join(folders.root, "replies");
    await timedRun(folders, { count: 0, env: { VELLUMARK_BENCH_REPLIES: replies } });
    const recorded = fs.readdirSync(replies);
    assert.ok(recorded.includes("list_clients.json"), `recorded: ${recorded.join(", ")}`);
    assert.equal(fs.readFileSync(path.join(replies, "list_clients.json"), "utf8"), '{"ok":[]}');

    const { lines } = await timedRun(folders, {
      count: 0,
      program: floorWindow,
      args: [replies, path.join(folders.root, "floor-state")],
      timeoutMs: 120_000,
    });
    assert.ok(lines.some((line) => line.page?.event === "board-drawn"));
    const idle = lines.find((line) => line.idle);
    assert.ok(idle.process.rss_kb > 0 && idle.children.rss_kb > 0, JSON.stringify(idle));
  } finally {
    folders.remove();
  }
});
