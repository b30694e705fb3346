// Start-up benchmark: from just before the program's process starts until the page has drawn the
// (empty) board, median of several runs, with the CPU time and memory of the program and of its
// web processes once the page has been idle for 3 s. No WebDriver session: the program runs as a
// broker starts it and the page records its own moments (the test build's benchmark hook). Not a
// test; from the repository root, after `make test` (or a test build in build/test):
//   xvfb-run -a -s "-screen 0 1920x1200x24" node core/bench/startup.mjs [runs]
// VELLUMARK_BINARY names another test build's program.

import path from "node:path";

import { binaryPath, timedRun, usageOf } from "./page_timing.mjs";

// The window tests' modules (the folders, the session) read the program and the interface from
// these as they load.
process.env.VELLUMARK_BINARY = binaryPath;
process.env.VELLUMARK_APP_DIR = path.resolve(process.env.VELLUMARK_APP_DIR ?? "app");
const { makeFolders } = await import("../tests/e2e/program.mjs");
const { median } = await import("./bench_clients.mjs");

const runs = Number(process.argv[2] ?? 10);
const startSamples = [];
const idle = [];
for (let i = 0; i < runs; ++i) {
  const folders = makeFolders();
  try {
    const { startedMs, lines } = await timedRun(folders, { count: 0 });
    startSamples.push(
      lines.find((line) => line.page?.event === "board-drawn").page.at_ms - startedMs,
    );
    idle.push(usageOf(lines.find((line) => line.idle)));
  } finally {
    folders.remove();
  }
}
const f = (v) => v.toFixed(0);
const m = (key) => f(median(idle.map((u) => u[key])));
console.log(`start-up to the drawn board: median ${f(median(startSamples))} ms over ${runs} runs`);
console.log(`  samples (ms): ${startSamples.map(f).join(" ")}`);
console.log(
  `idle after start-up: program RSS ${m("coreRssMb")} MB (peak ${m("corePeakMb")}), CPU ${m("coreCpuMs")} ms;` +
    ` web processes RSS ${m("webRssMb")} MB (peaks summed ${m("webPeakMb")}), CPU ${m("webCpuMs")} ms`,
);
