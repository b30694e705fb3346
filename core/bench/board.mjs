// Board benchmark with a large client list: the time from the program's process start until the
// Kanban board has drawn every card, and the time from a key press in the board's search field
// until the board is drawn again. Medians over several runs. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/vellumark \
//     VELLUMARK_APP_DIR=app node core/bench/board.mjs [clients] [runs]
// The clients are saved through the program itself (upsert_client over the page's bridge) into
// a fresh data folder, once; each run then starts the program on that database.

import fs from "node:fs";
import { execFileSync } from "node:child_process";

import { makeFolders, startSession } from "../tests/e2e/harness.mjs";
import { armKeystrokeScript, benchRows, keystrokeResultScript, median, seedClients } from "./bench_clients.mjs";

const clientCount = Number(process.argv[2] ?? 2000);
const runs = Number(process.argv[3] ?? 5);
const keystrokesPerRun = 10;

/** Wall-clock start of the newest running program started for automation (milliseconds). */
function programStartMs() {
  const pid = execFileSync("pgrep", ["-n", "-f", "--", `${process.env.VELLUMARK_BINARY} --automation`])
    .toString()
    .trim();
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const startTicks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());
  const bootMs = Number(fs.readFileSync("/proc/stat", "utf8").match(/^btime (\d+)/m)[1]) * 1000;
  return bootMs + (startTicks / ticksPerSecond) * 1000;
}

/**
 * Inside the page: resolves with the wall-clock moment after the frame in which the board first
 * shows its cards, counting `count` clients, and whether the board was already there when the script began
 * (then the moment is only an upper bound).
 */
const boardDrawnScript = `
  const [count, done] = [arguments[0], arguments[arguments.length - 1]];
  const drawn = () =>
    document.querySelector("[data-testid=kanban-counter]")?.textContent === count + " из " + count + " клиентов" &&
    (count === 0 || document.querySelectorAll("[data-stage] article").length > 0);
  const already = drawn();
  const finish = () => requestAnimationFrame(() =>
    setTimeout(() => done({ at: performance.timeOrigin + performance.now(), origin: performance.timeOrigin, already })));
  if (already) finish();
  else new MutationObserver((_, observer) => {
    if (drawn()) { observer.disconnect(); finish(); }
  }).observe(document.getElementById("root"), { childList: true, subtree: true });`;

const folders = makeFolders();
try {
  const seedStart = Date.now();
  await seedClients(folders, benchRows(clientCount));
  console.log(`seeded ${clientCount} clients through upsert_client in ${Date.now() - seedStart} ms`);

  const startSamples = [];
  const pageSamples = [];
  const narrowSamples = [];
  const widenSamples = [];
  let upperBounds = 0;
  for (let run = 0; run < runs; ++run) {
    const session = await startSession(folders);
    const { driver } = session;
    try {
      await driver.manage().setTimeouts({ script: 60_000 });
      const drawn = await driver.executeAsyncScript(boardDrawnScript, clientCount);
      const started = programStartMs();
      startSamples.push(drawn.at - started);
      pageSamples.push(drawn.at - drawn.origin);
      if (drawn.already) upperBounds += 1;

      const field = await driver.findElement({ css: 'input[aria-label="Поиск"]' });
      for (let k = 0; k < (clientCount ? keystrokesPerRun : 0); ++k) {
        // A letter that narrows the board to a few names, then Backspace, which brings every
        // card back.
        for (const [key, samples] of [["ё", narrowSamples], ["\uE003", widenSamples]]) {
          await driver.executeScript(armKeystrokeScript, 'input[aria-label="Поиск"]');
          await field.sendKeys(key);
          samples.push(await driver.executeAsyncScript(keystrokeResultScript));
        }
      }
    } finally {
      await session.stop();
    }
  }
  const f = (v) => v.toFixed(0);
  console.log(`board drawn after program start: median ${f(median(startSamples))} ms over ${runs} runs` +
    (upperBounds ? ` (${upperBounds} runs already drawn when measured: upper bounds)` : ""));
  console.log(`  samples (ms): ${startSamples.map(f).join(" ")}`);
  console.log(`  of which from the page's own start (navigation): median ${f(median(pageSamples))} ms`);
  for (const [what, samples] of [
    ["search letter typed, board redrawn", narrowSamples],
    ["search letter erased, every card back", widenSamples],
  ].filter(([, samples]) => samples.length > 0)) {
    const drawn = samples.map((s) => s.drawn);
    console.log(`${what}: median ${f(median(drawn))} ms over ${samples.length} keystrokes` +
      ` (page's own handling: median ${f(median(samples.map((s) => s.handled)))} ms, input event ${f(median(samples.map((s) => s.input)))})`);
    console.log(`  samples (ms): ${drawn.map(f).join(" ")}`);
  }
} finally {
  try {
    folders.remove();
  } catch (error) {
    // A web process that outlives its session may still write there; the numbers stand.
    console.error(`left ${folders.root}: ${error.code}`);
  }
}
