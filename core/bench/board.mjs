// Board benchmark with a large client list: the time from the program's process start until the
// Kanban board has drawn every card, and the time from a key press in the board's search field
// until the board is drawn again. Medians over several runs. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/vellumark \
//     VELLUMARK_APP_DIR=app node core/bench/board.mjs [clients] [runs]
// The clients are saved through the program itself (upsert_client over the page's bridge) into
// a fresh data folder, once; each run then starts the program on that database.

import fs from "node:fs";
import { execFileSync } from "node:child_process";

import { makeFolders, startSession, waitForPage } from "../tests/e2e/harness.mjs";

const clientCount = Number(process.argv[2] ?? 2000);
const runs = Number(process.argv[3] ?? 5);
const keystrokesPerRun = 10;

const surnames = ["Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров", "Соколов", "Михайлов",
  "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров", "Павлов",
  "Козлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров", "Никитин", "Захаров"];
const firstNames = ["Александр", "Дмитрий", "Максим", "Сергей", "Андрей", "Алексей", "Артём", "Илья",
  "Кирилл", "Михаил", "Никита", "Матвей", "Роман", "Егор", "Арсений"];
const stages = ["new", "documents", "pack_ready", "submitted", "approved", "deal"];

/** A card profile as the interface saves it, with a few fields filled. */
function profileOf(i) {
  const ts = Date.now() - i * 60_000;
  const name = `${surnames[i % surnames.length]} ${firstNames[(i * 7) % firstNames.length]} ${firstNames[(i * 3) % firstNames.length]}ович`;
  const digits = String(9000000000 + i * 7919).slice(0, 10);
  return {
    name,
    phone: `+7 ${digits.slice(0, 3)} ${digits.slice(3, 6)}-${digits.slice(6, 8)}-${digits.slice(8, 10)}`,
    object: "квартира, вторичный рынок",
    updated: "только что",
    updatedTs: ts,
    docs: [],
    bankStates: {},
    missing: {},
    values: { full_name: name, credit_term: "240", birth_date: "01.01.1980" },
    history: [{ ts, text: "Карточка создана" }],
  };
}

/** Saves the clients through the program's own command, in one page script. */
async function seed(folders) {
  const session = await startSession(folders);
  try {
    await waitForPage(session.driver);
    await session.driver.manage().setTimeouts({ script: 600_000 });
    const rows = Array.from({ length: clientCount }, (_, i) => ({
      id: `bench-${i}`,
      stage: stages[i % stages.length],
      profile: profileOf(i),
    }));
    const failed = await session.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       (async () => {
         for (const input of arguments[0]) {
           try { await window.__VELLUMARK__.invoke("upsert_client", { input }); }
           catch (error) { return String(error); }
         }
         return null;
       })().then(done);`,
      rows,
    );
    if (failed) throw new Error(`seeding failed: ${failed}`);
  } finally {
    await session.stop();
  }
}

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

/**
 * Inside the page: arms a timer for the next key press in the search field. The milliseconds from
 * the key press to the end of the page's own handling of it (`handled`) and to the end of the
 * first frame drawn after that (`drawn`) land in window.__benchKeystroke. WebDriver runs one
 * command at a time, so the key press cannot be sent while an asynchronous script waits.
 */
const armKeystrokeScript = `
  const field = document.querySelector('input[aria-label="Поиск"]');
  let start = 0;
  window.__benchKeystroke = undefined;
  let inputAt = 0;
  field.addEventListener("keydown", () => { start = performance.now(); }, { once: true, capture: true });
  field.addEventListener("input", () => { inputAt = performance.now(); }, { once: true, capture: true });
  // The window hears the input after the page's own handler; its updates end by the next microtask.
  window.addEventListener("input", () => queueMicrotask(() => {
    const handled = performance.now();
    requestAnimationFrame(() => setTimeout(() => {
      window.__benchKeystroke = { drawn: performance.now() - start, handled: handled - start, input: inputAt - start };
    }));
  }), { once: true });`;

const keystrokeResultScript = `
  const done = arguments[arguments.length - 1];
  const poll = () => (window.__benchKeystroke === undefined ? setTimeout(poll, 5) : done(window.__benchKeystroke));
  poll();`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const folders = makeFolders();
try {
  const seedStart = Date.now();
  await seed(folders);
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
          await driver.executeScript(armKeystrokeScript);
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
