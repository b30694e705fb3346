// Start-up benchmark: from the start of the program's process to the page's first command
// answered through the bridge, median of several runs. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=app node core/bench/startup.mjs [runs]
// The process start comes from /proc (the WebDriver starts the program); the answer time is
// taken inside the page, so the WebDriver's own round trips after it do not count.

import fs from "node:fs";
import { execFileSync } from "node:child_process";

import { makeFolders, startSession } from "../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 10);
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());
const bootTimeMs = Number(fs.readFileSync("/proc/stat", "utf8").match(/^btime (\d+)/m)[1]) * 1000;

// Wall-clock start of the newest process whose command line is the program (milliseconds).
function programStartMs() {
  let newest = 0;
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    let cmdline;
    try {
      cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
    } catch {
      continue;
    }
    if (!cmdline.startsWith(process.env.VELLUMARK_BINARY) || !cmdline.includes("--automation")) continue;
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const started = bootTimeMs + (Number(fields[19]) / ticksPerSecond) * 1000;
    newest = Math.max(newest, started);
  }
  if (!newest) throw new Error("the program's process was not found");
  return newest;
}

const samples = [];
for (let i = 0; i < runs; ++i) {
  const folders = makeFolders();
  const session = await startSession(folders);
  try {
    const answeredMs = await session.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__VELLUMARK__.invoke("get_app_info").then(() => done(performance.timeOrigin + performance.now()));`);
    samples.push(answeredMs - programStartMs());
  } finally {
    await session.stop();
    folders.remove();
  }
}
samples.sort((a, b) => a - b);
const median = samples.length % 2 ? samples[(samples.length - 1) / 2]
  : (samples[samples.length / 2 - 1] + samples[samples.length / 2]) / 2;
console.log(`start-up to first answered command: median ${median.toFixed(0)} ms over ${runs} runs`);
console.log(`samples (ms): ${samples.map((s) => s.toFixed(0)).join(" ")}`);
