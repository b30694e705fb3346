// What the start-up and board benchmarks share: the program started directly (no WebDriver
// session, no automation mode), a page script that records the page's own moments and posts them
// to the test build's benchmark hook, and the hook's report read back. The hook adds to every
// line the CPU time and memory of the program and of its web processes; the last line is measured
// after the page has been idle for a while.
//
// Environment: VELLUMARK_BINARY, the program of a test build (relative paths are taken from the
// current folder; default build/test/vellumark). The floor window of the same build
// (bench/floor_window) runs the same way with its own `program` and `args`.

import fs from "node:fs";
import path from "node:path";
import { spawn } from "node:child_process";

export const binaryPath = path.resolve(process.env.VELLUMARK_BINARY ?? "build/test/vellumark");

// Runs in the page's own world from the start of the document. It waits for the board to show
// `count` of `count` clients with their cards drawn, posts that moment, then types `keystrokes`
// search letters as the field's own input (a letter that narrows the board, then its erasure,
// which brings every card back) and posts the time to the next drawn frame for each; then "done".
// The board shows only once the clients are read, so a board that counts other clients will never
// count `count`: the page posts what it counts instead ("wrong-count") and is done at once.
const pageScript = (count, keystrokes) => `(() => {
  const post = (message) => window.webkit.messageHandlers.vellumarkBench.postMessage(message);
  const now = () => performance.timeOrigin + performance.now();
  const count = ${Number(count)};
  const expected = count + " из " + count + " клиентов";
  const counter = () => document.querySelector("[data-testid=kanban-counter]")?.textContent;
  const drawn = () =>
    counter() === expected &&
    (count === 0 || document.querySelectorAll("[data-stage] article").length > 0);
  const miscounted = () => counter() !== undefined && counter() !== expected;
  const wrongCount = () => {
    post({ event: "wrong-count", counter: counter() });
    post({ done: true, settle_ms: 0 });
  };
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  async function type(field, text) {
    const start = performance.now();
    setValue.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    const handled = performance.now();
    await nextFrame();
    return { drawn_ms: performance.now() - start, handled_ms: handled - start };
  }
  async function afterBoard() {
    post({ event: "board-drawn", at_ms: now(), origin_ms: performance.timeOrigin });
    const field = document.querySelector('input[aria-label="Поиск"]');
    for (let k = 0; field && k < ${Number(keystrokes)}; ++k) {
      post({ event: "letter-typed", ...(await type(field, "ё")) });
      post({ event: "letter-erased", ...(await type(field, "")) });
    }
    post({ done: true, settle_ms: 3000 });
  }
  const watch = () => {
    if (drawn()) return void nextFrame().then(afterBoard);
    if (miscounted()) return void wrongCount();
    const observer = new MutationObserver(() => {
      if (miscounted()) {
        observer.disconnect();
        return void wrongCount();
      }
      if (!drawn()) return;
      observer.disconnect();
      nextFrame().then(afterBoard);
    });
    observer.observe(document, { childList: true, subtree: true, characterData: true });
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", watch);
  else watch();
})();`;

/**
 * Starts the program on `folders` (makeFolders of the window tests' program.mjs) and waits until the page
 * is done and the program has ended. Resolves with { startedMs, lines } where startedMs is the
 * wall-clock moment just before the process was started and lines are the hook's report lines.
 * `program` and `args` start another window of the test build instead (the floor), `env` adds
 * to the folders' environment.
 */
export async function timedRun(
  folders,
  {
    count,
    keystrokes = 0,
    timeoutMs = 300_000,
    program = binaryPath,
    args = [],
    env: extraEnv = {},
  },
) {
  const script = path.join(folders.root, "bench-page.js");
  const report = path.join(folders.root, "bench-report.jsonl");
  fs.writeFileSync(script, pageScript(count, keystrokes));
  fs.rmSync(report, { force: true });
  const env = {
    ...folders.env,
    ...extraEnv,
    VELLUMARK_BENCH_SCRIPT: script,
    VELLUMARK_BENCH_REPORT: report,
  };
  const startedMs = Date.now();
  const child = spawn(program, args, { env, stdio: ["ignore", "ignore", "inherit"] });
  const ended = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGTERM");
      reject(new Error(`the program did not finish within ${timeoutMs} ms`));
    }, timeoutMs);
    child.on("error", reject);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal });
    });
  });
  const lines = fs.existsSync(report)
    ? fs
        .readFileSync(report, "utf8")
        .trim()
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line))
    : [];
  if (!lines.some((line) => line.idle)) {
    throw new Error(
      `the program ended (${JSON.stringify(ended)}) before the page was done; is it a test build?`,
    );
  }
  const wrong = lines.find((line) => line.page?.event === "wrong-count");
  if (wrong) {
    throw new Error(
      `the board counts "${wrong.page.counter}", not "${count} из ${count} клиентов": ` +
        "the data folder does not hold the clients the run expects",
    );
  }
  return { startedMs, lines };
}

/** Memory and CPU of the program and its web processes, from one report line, in MB and ms. */
export function usageOf(line) {
  const mb = (kb) => kb / 1024;
  return {
    coreCpuMs: line.process.cpu_ms,
    webCpuMs: line.children.cpu_ms,
    coreRssMb: mb(line.process.rss_kb),
    corePeakMb: mb(line.process.peak_rss_kb),
    webRssMb: mb(line.children.rss_kb),
    webPeakMb: mb(line.children.peak_rss_kb),
  };
}
