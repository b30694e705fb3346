// The program beside its floor: the test build's bench/floor_window, the same window serving the
// same built interface and answering the page's commands with the reply texts the program sent,
// so that what the program costs above it is the core's own cost. Two scenarios over the same
// data for both: the start-up on an empty base, and the board of a full base (by default 10,000
// cards of about 8 KB, saved by bench/seed_clients) with search letters typed and erased. Each
// scenario starts the program once to record its replies (not counted), then the program and the
// floor in turn; medians of the board drawn after start, of the redraws, and the CPU time and
// memory once the page has been idle for 3 s, with the machine's load. Not a test; from the
// repository root, after `make test` (or a test build in build/test):
//   xvfb-run -a -s "-screen 0 1920x1200x24" node core/bench/floor.mjs [clients] [runs]
// VELLUMARK_BINARY names another test build's program; the floor and the seeder are taken from
// the same build folder.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";

import { binaryPath, timedRun, usageOf } from "./page_timing.mjs";

process.env.VELLUMARK_BINARY = binaryPath;
process.env.VELLUMARK_APP_DIR = path.resolve(process.env.VELLUMARK_APP_DIR ?? "app");
const { makeFolders } = await import("../tests/e2e/program.mjs");
const { median } = await import("./bench_clients.mjs");

const buildDir = path.dirname(binaryPath);
const floorPath = path.join(buildDir, "bench", "floor_window");
const seederPath = path.join(buildDir, "bench", "seed_clients");
const clientCount = Number(process.argv[2] ?? 10000);
const runs = Number(process.argv[3] ?? 5);
const keystrokesPerRun = 10;

// The program's and the floor's ways to start over `folders`; the first records the replies.
function windows(folders) {
  const replies = path.join(folders.root, "replies");
  return {
    record: { env: { VELLUMARK_BENCH_REPLIES: replies } },
    program: {},
    floor: { program: floorPath, args: [replies, path.join(folders.root, "floor-state")] },
  };
}

// One scenario: the recording run, then `runs` runs of each window in turn.
async function scenario(folders, count, keystrokes) {
  const started = windows(folders);
  await timedRun(folders, { count, ...started.record });
  const samples = { program: [], floor: [] };
  for (let run = 0; run < runs; ++run) {
    for (const who of ["program", "floor"]) {
      const { startedMs, lines } = await timedRun(folders, { count, keystrokes, ...started[who] });
      const drawn = lines.find((line) => line.page?.event === "board-drawn").page;
      const page = (event) =>
        lines.filter((line) => line.page?.event === event).map((line) => line.page.drawn_ms);
      samples[who].push({
        startMs: drawn.at_ms - startedMs,
        typed: page("letter-typed"),
        erased: page("letter-erased"),
        idle: usageOf(lines.find((line) => line.idle)),
      });
    }
  }
  return samples;
}

const f = (v) => v.toFixed(0);
function report(title, samples) {
  console.log(`\n${title} (medians over ${runs} runs each)`);
  console.log(
    `${"".padEnd(44)}${"program".padStart(10)}${"floor".padStart(10)}${"ratio".padStart(8)}${"diff".padStart(8)}`,
  );
  const row = (what, of, unit) => {
    const p = median(samples.program.flatMap(of));
    const fl = median(samples.floor.flatMap(of));
    if (!Number.isFinite(p) || !Number.isFinite(fl)) return;
    console.log(
      `${`${what} (${unit})`.padEnd(44)}${f(p).padStart(10)}${f(fl).padStart(10)}` +
        `${(p / fl).toFixed(2).padStart(8)}${f(p - fl).padStart(8)}`,
    );
  };
  row("board drawn after start", (s) => [s.startMs], "ms");
  row("search letter typed, board redrawn", (s) => s.typed, "ms");
  row("search letter erased, every card back", (s) => s.erased, "ms");
  row("program RSS idle after the board", (s) => [s.idle.coreRssMb], "MB");
  row("program peak RSS", (s) => [s.idle.corePeakMb], "MB");
  row("web processes RSS idle", (s) => [s.idle.webRssMb], "MB");
  row("web processes peaks summed", (s) => [s.idle.webPeakMb], "MB");
  row("program CPU", (s) => [s.idle.coreCpuMs], "ms");
  row("web processes CPU", (s) => [s.idle.webCpuMs], "ms");
  console.log(
    `  board drawn, program samples (ms): ${samples.program.map((s) => f(s.startMs)).join(" ")}`,
  );
  console.log(
    `  board drawn, floor samples (ms):   ${samples.floor.map((s) => f(s.startMs)).join(" ")}`,
  );
}

const load = () =>
  os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(" ");
console.log(`${os.cpus().length} processors; load average at the start: ${load()}`);

const empty = makeFolders();
try {
  report("start-up on an empty base", await scenario(empty, 0, 0));
} finally {
  empty.remove();
}
console.log(`load average: ${load()}`);

const full = makeFolders();
try {
  const dataDir = path.join(full.env.XDG_DATA_HOME, "ru.vellumark.desktop");
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  process.stdout.write(
    `seeded: ${execFileSync(seederPath, [dataDir, String(clientCount)], { encoding: "utf8" })}`,
  );
  const replyBytes = () => fs.statSync(path.join(full.root, "replies", "list_clients.json")).size;
  const samples = await scenario(full, clientCount, keystrokesPerRun);
  report(
    `the board of ${clientCount} clients, list reply ${(replyBytes() / 2 ** 20).toFixed(0)} MB`,
    samples,
  );
} finally {
  full.remove();
}
console.log(`load average at the end: ${load()}`);
