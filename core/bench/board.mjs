// Board benchmark with a large client list: the time from just before the program's process
// starts until the Kanban board has drawn every card, and from a search letter typed (as the
// field's own input) until the board is drawn again; medians over several runs, with the CPU time
// and memory of the program and of its web processes once the page has been idle for 3 s. No
// WebDriver session is timed: the clients are saved once through the program's own command
// (upsert_client over the page's bridge, in a WebDriver session), then each run starts the program
// as a broker does and the page records its own moments (the test build's benchmark hook). Not a
// test; from the repository root, after `make test` (or a test build in build/test):
//   xvfb-run -a -s "-screen 0 1920x1200x24" node core/bench/board.mjs [clients] [runs]
// VELLUMARK_BINARY names another test build's program.

import path from "node:path";

import { binaryPath, timedRun, usageOf } from "./page_timing.mjs";

// The seeding session uses the window tests' modules, which read the program and the interface
// from these as they load.
process.env.VELLUMARK_BINARY = binaryPath;
process.env.VELLUMARK_APP_DIR = path.resolve(process.env.VELLUMARK_APP_DIR ?? "app");
const { makeFolders } = await import("../tests/e2e/program.mjs");
const { benchRows, median, seedClients } = await import("./bench_clients.mjs");

const clientCount = Number(process.argv[2] ?? 2000);
const runs = Number(process.argv[3] ?? 5);
const keystrokesPerRun = 10;

const folders = makeFolders();
try {
  const seedStart = Date.now();
  await seedClients(folders, benchRows(clientCount));
  console.log(
    `seeded ${clientCount} clients through upsert_client in ${Date.now() - seedStart} ms`,
  );

  const startSamples = [];
  const pageSamples = [];
  const typed = [];
  const erased = [];
  const idle = [];
  for (let run = 0; run < runs; ++run) {
    const { startedMs, lines } = await timedRun(folders, {
      count: clientCount,
      keystrokes: keystrokesPerRun,
    });
    const drawn = lines.find((line) => line.page?.event === "board-drawn").page;
    startSamples.push(drawn.at_ms - startedMs);
    pageSamples.push(drawn.at_ms - drawn.origin_ms);
    typed.push(
      ...lines.filter((line) => line.page?.event === "letter-typed").map((line) => line.page),
    );
    erased.push(
      ...lines.filter((line) => line.page?.event === "letter-erased").map((line) => line.page),
    );
    idle.push(usageOf(lines.find((line) => line.idle)));
  }
  const f = (v) => v.toFixed(0);
  const m = (key) => f(median(idle.map((u) => u[key])));
  console.log(
    `board drawn after program start: median ${f(median(startSamples))} ms over ${runs} runs`,
  );
  console.log(`  samples (ms): ${startSamples.map(f).join(" ")}`);
  console.log(
    `  of which from the page's own start (navigation): median ${f(median(pageSamples))} ms`,
  );
  for (const [what, samples] of [
    ["search letter typed, board redrawn", typed],
    ["search letter erased, every card back", erased],
  ].filter(([, samples]) => samples.length > 0)) {
    console.log(
      `${what}: median ${f(median(samples.map((s) => s.drawn_ms)))} ms over ${samples.length}` +
        ` (page's own handling: median ${f(median(samples.map((s) => s.handled_ms)))} ms)`,
    );
  }
  console.log(
    `idle after the board: program RSS ${m("coreRssMb")} MB (peak ${m("corePeakMb")}), CPU ${m("coreCpuMs")} ms;` +
      ` web processes RSS ${m("webRssMb")} MB (peaks summed ${m("webPeakMb")}), CPU ${m("webCpuMs")} ms`,
  );
} finally {
  folders.remove();
}
