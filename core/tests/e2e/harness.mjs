// A reusable harness for tests of the real window: starts the program through WebKitWebDriver
// (or directly), with a fresh HOME and XDG folders, keeps a screenshot of each scenario's last
// screen and stops everything it started.
//
// Environment: VELLUMARK_BINARY (the program, built with the automation entry), VELLUMARK_APP_DIR
// (for selenium-webdriver in app/node_modules), VELLUMARK_E2E_SCREENSHOTS (where screenshots go),
// VELLUMARK_CLOSE_WINDOW (helper that closes a window as a window manager would).

import { spawn, execFile } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";

// Locators of the window tests: an element by CSS selector, a button by its whole visible text.
export const css = (selector) => ({ using: "css selector", value: selector });
export const button = (text) => ({ xpath: `//button[normalize-space()='${text}']` });

// Relative folders (as the benchmarks' headers give them) are taken from the current folder.
const requireFromApp = createRequire(
  path.resolve(process.env.VELLUMARK_APP_DIR ?? ".", "package.json"),
);
const { Builder } = requireFromApp("selenium-webdriver");

export const binary = process.env.VELLUMARK_BINARY && path.resolve(process.env.VELLUMARK_BINARY);
export const execFileAsync = promisify(execFile);
const screenshotDir =
  process.env.VELLUMARK_E2E_SCREENSHOTS ?? path.join(os.tmpdir(), "vellumark-e2e");
const sessionTimeoutMs = 30_000;

// The window tests' time limits guard against a hang; they are no speed check. Each limit written
// in the tests is what the step needs on a quiet machine with room to spare; the harness waits that
// times this factor, because on a machine kept busy by other builds (as beside eight busy
// processes on eight cores, scripts/busy-machine) the program, its web process and Xvfb's software
// rendering run several times slower, and a scenario must pass there too. driver.wait of a
// session and the harness's own waits apply it; a test's own limit of another kind goes through
// patience().
export const busyMachineFactor = 4;
export const patience = (ms) => ms * busyMachineFactor;

// The build's server address (VELLUMARK_SERVER), on which the scenarios' own servers stand in for
// the maker's. A test build has a loopback https address; any other is a build the window tests
// cannot run against, and the scenario fails rather than skips.
export function testServerAddress() {
  const address = new URL(process.env.VELLUMARK_SERVER ?? "https://vellumark.invalid");
  if (address.protocol !== "https:" || address.hostname !== "127.0.0.1") {
    throw new Error(
      `the build's server address ${address.origin} is not a loopback https address: not a test build`,
    );
  }
  return address;
}

// The private half of the test build's signing key (VELLUMARK_TEST_SIGNING_KEY), whose public half
// the program carries; without it the scenario fails rather than skips.
export function testSigningKey() {
  const file = process.env.VELLUMARK_TEST_SIGNING_KEY ?? "";
  if (!file || !fs.existsSync(file)) throw new Error("not a test build: no signing key of its own");
  return file;
}

// Fresh HOME and XDG folders; `folders.env` is the environment the program gets.
export function makeFolders() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "vellumark-e2e-"));
  const dir = (name) => {
    const full = path.join(root, name);
    fs.mkdirSync(full, { recursive: true, mode: 0o700 });
    return full;
  };
  const env = { ...process.env };
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  Object.assign(env, {
    HOME: dir("home"),
    XDG_DATA_HOME: dir("data"),
    XDG_STATE_HOME: dir("state"),
    XDG_CACHE_HOME: dir("cache"),
    XDG_CONFIG_HOME: dir("config"),
    XDG_RUNTIME_DIR: dir("runtime"),
    GSETTINGS_BACKEND: "memory",
    // A web process that outlives its program (killed, or still ending) would otherwise keep
    // writing its shader cache into the folders while they are removed.
    MESA_SHADER_CACHE_DISABLE: "true",
  });
  // The web process may still be writing its shader cache while it exits: retry a busy folder.
  // On a busy machine it can outlive the retries; the folder is then left in the temporary
  // folder rather than failing a test whose checks all passed.
  const remove = () => {
    try {
      fs.rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (error) {
      if (error.code !== "ENOTEMPTY" && error.code !== "EBUSY") throw error;
    }
  };
  return { root, env, remove };
}

// Fresh folders whose settings choose a clients folder ("Клиенты" beside the others).
export function makeFoldersWithClientsRoot() {
  const folders = makeFolders();
  const dataDir = path.join(folders.env.XDG_DATA_HOME, "ru.vellumark.desktop");
  const clientsRoot = path.join(folders.root, "Клиенты");
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  fs.mkdirSync(clientsRoot);
  fs.writeFileSync(
    path.join(dataDir, "settings.json"),
    JSON.stringify({ clients_folder: clientsRoot }),
  );
  return { folders, dataDir, clientsRoot };
}

// Kills what still runs in these folders (the program and its web processes): every process of
// ours whose HOME is the folders' own.
export function endProcessesOf(env) {
  const mark = Buffer.from(`\0HOME=${env.HOME}\0`);
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    if (Number(pid) === process.pid) continue;
    try {
      const environment = Buffer.concat([
        Buffer.from([0]),
        fs.readFileSync(`/proc/${pid}/environ`),
      ]);
      if (environment.includes(mark)) process.kill(Number(pid), "SIGKILL");
    } catch {
      // gone already, or not ours
    }
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, ms) {
  const until = Date.now() + patience(ms);
  while (Date.now() < until) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

function withTimeout(promise, quietMs, what) {
  const ms = patience(quietMs);
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

// Starts the program under WebKitWebDriver. Returns { driver, folders, stop(), log() }; log() is
// what WebKitWebDriver and the program said so far. `browserOptions` adds to the WebKitGTK options
// of the session; its `binary` replaces the program (for instance a wrapper that notes how the
// program ended).
export async function startSession(folders = makeFolders(), browserOptions = {}) {
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: folders.env,
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  driverProcess.stderr.on("data", (chunk) => (driverLog += chunk));
  const programLog = path.join(folders.root, `program-${port}.log`);
  const log = () => {
    const program = fs.existsSync(programLog) ? fs.readFileSync(programLog, "utf8") : "";
    const said = (text, limit) => (text ? text.slice(-limit) : "(nothing)\n");
    return `WebKitWebDriver said:\n${said(driverLog, 4000)}The program said:\n${said(program, 8000)}`;
  };
  const stopDriver = () => {
    if (driverProcess.exitCode === null) driverProcess.kill("SIGTERM");
  };
  try {
    await waitForPort(port, 10_000);
    const driver = await withTimeout(
      new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: "vellumark",
          "webkitgtk:browserOptions": {
            ...browserOptions,
            binary: outputKeepingBinary(folders, browserOptions.binary ?? binary, programLog),
            args: ["--automation"],
          },
        })
        .build(),
      sessionTimeoutMs,
      "starting the WebDriver session",
    );
    await driver.manage().setTimeouts({ script: patience(10_000), pageLoad: patience(20_000) });
    const wait = driver.wait.bind(driver);
    driver.wait = (condition, ms, ...rest) =>
      wait(condition, ms === undefined ? ms : patience(ms), ...rest);
    let stopped = false;
    const stop = async () => {
      if (stopped) return;
      stopped = true;
      try {
        await withTimeout(driver.quit(), 10_000, "ending the session");
      } catch (error) {
        // A session that has gone (or hangs) leaves its program behind; it would keep this test
        // file's pipes open until the test's time limit.
        endProcessesOf(folders.env);
        throw error;
      } finally {
        stopDriver();
      }
    };
    return { driver, folders, stop, log };
  } catch (error) {
    stopDriver();
    error.message += `\n${log()}`;
    throw error;
  }
}

// WebKitWebDriver starts the program with its output thrown away. The session starts this script
// instead, which runs `program` with the same arguments and appends its output to `logFile`.
function outputKeepingBinary(folders, program, logFile) {
  const script = `${logFile}.sh`;
  fs.writeFileSync(
    script,
    `#!/bin/sh\nexec ${shellQuote(program)} "$@" >>${shellQuote(logFile)} 2>&1\n`,
    {
      mode: 0o755,
    },
  );
  return script;
}

const shellQuote = (text) => `'${text.replaceAll("'", `'\\''`)}'`;

// Waits until the page rendered something into #root.
export async function waitForPage(driver, ms = 15_000) {
  await driver.wait(
    () =>
      driver.executeScript(
        "const r = document.getElementById('root'); return !!r && r.childElementCount > 0;",
      ),
    ms,
    "the page did not render into #root",
  );
}

// Calls a command through the page's bridge; resolves with { ok } or { err } as the page sees it.
export function invokeFromPage(driver, command, args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__VELLUMARK__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: value === undefined ? null : value }),
       (error) => done({ err: error, type: typeof error }));`,
    command,
    args,
  );
}

// Inside the page, with arguments (frames, limitMs): resolves with the milliseconds until `frames`
// frames in a row came at the display's pace, or until `limitMs` have passed.
export const calmPageScript = `
  const [frames, limitMs, done] = arguments;
  const start = performance.now();
  let last = start, calm = 0;
  const tick = () => {
    const now = performance.now();
    calm = now - last < 30 ? calm + 1 : 0;
    last = now;
    if (calm >= frames || now - start > limitMs) done(now - start); else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

// The path of the picture <name>.png in the screenshot folder, which is made when missing.
function screenshotFile(name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  return path.join(screenshotDir, `${name.replace(/[^\w.-]+/g, "_")}.png`);
}

// Keeps the whole screen of the session as <name>.png in the screenshot folder. It waits first
// until the page draws at the display's pace again (at most 3 s): under a software renderer a
// page with large scrolling areas can take seconds to bring its picture up to date, and the
// screenshot would show an older one.
// Resolves with the file's path.
export async function screenshot(driver, name) {
  await driver.executeAsyncScript(calmPageScript, 5, 3000).catch(() => undefined);
  const data = await driver.takeScreenshot();
  const file = screenshotFile(name);
  fs.writeFileSync(file, data, "base64");
  return file;
}

// Keeps what the X11 window `id` shows as <name>.png in the screenshot folder, for a window of the
// program that no WebDriver session reaches. The test display runs no compositor, so the window
// must be on top when it is taken. Resolves with the file's path.
export async function windowScreenshot(id, name, env) {
  return grabScreen(env, name, await windowGeometry(id, env));
}

// Waits until the page's animations have ended (or `ms` have passed) and two frames were drawn
// since, so that a screenshot shows the page at rest. Endless ones (a spinner) never end and are not
// waited for.
export function settle(driver, ms = 3_000) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const ending = document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity);
     const ended = Promise.all(ending.map((a) => a.finished.catch(() => undefined)));
     Promise.race([ended, new Promise((r) => setTimeout(r, arguments[0]))])
       .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`,
    ms,
  );
}

// A screenshot of the page at rest.
export async function settledScreenshot(driver, name) {
  await settle(driver);
  await screenshot(driver, name);
}

// A settled screenshot with the notice in it: the pointer rests on the toast, which keeps a toast
// from going while it is looked at.
export async function toastScreenshot(driver, name) {
  await driver
    .actions()
    .move({ origin: await driver.findElement(css("[data-sonner-toast]")) })
    .perform();
  await settledScreenshot(driver, name);
}

// Waits until `check` gives a truthy value, polling; resolves with it, fails with `what` after `ms`.
export async function until(check, what, ms = 15_000) {
  const end = Date.now() + patience(ms);
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Waits until an element matching `selector` is on the page; `what` names the failure.
export function waitFor(driver, selector, what, ms = 15_000) {
  return driver.wait(
    () => driver.executeScript("return !!document.querySelector(arguments[0]);", selector),
    ms,
    what,
  );
}

// Clicks the element of `locator` once the page shows it; `what` names the failure. The page may
// draw the element anew between its finding and the click (a busy machine widens that gap), so
// an element gone by then is looked for again.
export async function clickWhenShown(driver, locator, what, ms = 15_000) {
  await until(
    async () => {
      const [element] = await driver.findElements(locator);
      if (!element) return false;
      try {
        await element.click();
        return true;
      } catch (error) {
        if (error.name === "NoSuchElementError" || error.name === "StaleElementReferenceError") {
          return false;
        }
        throw error;
      }
    },
    what,
    ms,
  );
}

// Opens a client's card by clicking its card on the board.
export async function openFromBoard(driver, name) {
  await clickWhenShown(
    driver,
    css(`article[aria-label="${name}"]`),
    `no card of ${name} on the board`,
  );
  await waitFor(driver, "[data-column=questionnaire]", "the client card did not open");
}

// Waits until the page shows the text somewhere.
export function waitForText(driver, text, ms = 15_000) {
  return until(
    () => driver.executeScript("return document.body.innerText.includes(arguments[0]);", text),
    `no text "${text}" on the page`,
    ms,
  );
}

// The text a frame of the page shows. The page's previews are sandboxed frames of no origin the
// page may reach into, so the text is read inside the frame itself; "" until it has a body.
export function frameText(driver, selector) {
  return inFrame(
    driver,
    selector,
    "return document.readyState === 'complete' && document.body ? document.body.innerText : '';",
  );
}

// Runs `script` inside the frame `selector` finds and returns its answer. A sandboxed frame is of
// no origin the page may reach into, so its document is read from within, as WebDriver allows.
export async function inFrame(driver, selector, script) {
  await driver.switchTo().frame(await driver.findElement(css(selector)));
  try {
    return await driver.executeScript(script);
  } finally {
    await driver.switchTo().defaultContent();
  }
}

// Reloads the page and waits until the new page has rendered (never the old one, still showing).
export async function reloadPage(driver, ms = 30_000) {
  await driver.executeScript("window.__beforeReload = true; location.reload();");
  await until(
    () =>
      driver
        .executeScript(
          "return window.__beforeReload === undefined && (document.getElementById('root')?.childElementCount ?? 0) > 0;",
        )
        .catch(() => false),
    "the page did not reload",
    ms,
  );
}

// Runs one scenario in a fresh session: start, run, screenshot of the last screen, stop. When the
// scenario fails, its own error is the one reported (a screenshot of a session that has gone would
// otherwise hide it), with the screenshot's path and what WebKitWebDriver and the program said.
export async function runScenario(name, body, folders, browserOptions) {
  const session = await startSession(folders, browserOptions);
  let failure;
  let lastScreen = "none: the screenshot failed";
  try {
    await body(session);
  } catch (error) {
    failure = error;
  }
  try {
    lastScreen = await screenshot(session.driver, name);
  } catch (error) {
    failure ??= error;
  }
  try {
    await session.stop();
  } catch (error) {
    failure ??= error;
  }
  if (failure) {
    if (failure instanceof Error) {
      const extra = `\nThe last screen: ${lastScreen}\n${session.log()}`;
      const original = failure.message;
      failure.message += extra;
      // An assertion's report shows its stack, written out with the message it was made with.
      if (typeof failure.stack === "string" && !failure.stack.includes(extra)) {
        failure.stack = failure.stack.replace(original, original + extra);
      }
    }
    throw failure;
  }
}

// Writes an executable script into `folders.root` that runs the program with its arguments and
// then writes the program's exit code into the file `exitFile`, for sessions whose program ends
// by itself. Returns the script's path.
export function exitRecordingBinary(folders, exitFile) {
  const script = path.join(folders.root, "run-and-note-exit");
  fs.writeFileSync(
    script,
    `#!/bin/sh\n${shellQuote(binary)} "$@"\necho $? > ${shellQuote(exitFile)}\n`,
    {
      mode: 0o755,
    },
  );
  return script;
}

// Waits until `file` holds a line of text and gives that line.
export async function waitForFileLine(file, ms = 20_000) {
  const until = Date.now() + patience(ms);
  while (Date.now() < until) {
    try {
      const text = fs.readFileSync(file, "utf8");
      if (text.endsWith("\n")) return text.trim();
    } catch {
      // not there yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${file} was not written within ${patience(ms)} ms`);
}

// Starts the program itself, without WebDriver. Resolves with the child and its output.
export function startProgram(env, args = []) {
  const child = spawn(binary, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  const output = { stdout: "", stderr: "" };
  child.stdout.on("data", (c) => (output.stdout += c));
  child.stderr.on("data", (c) => (output.stderr += c));
  const exited = new Promise((resolve) =>
    child.on("exit", (code, signal) => resolve({ code, signal, ...output })),
  );
  return { child, output, exited };
}

// The X11 id of the visible window with this exact title, waiting until it appears.
export async function findWindow(title, env, ms = 30_000) {
  const until = Date.now() + patience(ms);
  while (Date.now() < until) {
    try {
      const { stdout } = await execFileAsync(
        "xdotool",
        ["search", "--onlyvisible", "--name", `^${title}$`],
        { env },
      );
      const id = stdout.trim().split("\n")[0];
      if (id) return id;
    } catch {
      // not there yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no window titled ${title}`);
}

// The id of the window titled Веллумарк of a program started by startProgram. When none shows,
// the error says whether the program ended and what it wrote, which a bare timeout would hide.
export async function programWindow(program, env, ms = 30_000) {
  try {
    return await findWindow("Веллумарк", env, ms);
  } catch (error) {
    const { exitCode, signalCode } = program.child;
    const state =
      exitCode !== null
        ? `has ended with code ${exitCode}`
        : signalCode !== null
          ? `was ended by ${signalCode}`
          : "is still running";
    const said = program.output.stdout + program.output.stderr || "(nothing)";
    error.message += `\nThe program ${state}. It wrote:\n${said}`;
    throw error;
  }
}

// Answers a GTK dialog of the program or of WebKit (a file chooser, the print dialog) as a person
// at the keyboard: waits for the visible window titled `title`, lets it settle, focuses it, then
// for each step presses its keys ({ key }) or types its text ({ text }).
// A last key that a completion popup or a dialog still filling its lists swallowed (a Return, the
// choosing button's Alt key) is pressed again, as a person would, until the dialog has closed.
export async function answerDialog(title, env, steps, settleMs = 1500) {
  const id = await findWindow(title, env);
  await new Promise((r) => setTimeout(r, settleMs));
  await execFileAsync("xdotool", ["windowfocus", "--sync", id], { env });
  for (const step of steps) {
    if (step.key) await execFileAsync("xdotool", ["key", "--clearmodifiers", step.key], { env });
    if (step.text) await execFileAsync("xdotool", ["type", "--delay", "15", step.text], { env });
    await new Promise((r) => setTimeout(r, 300));
  }
  const lastKey = steps.at(-1)?.key;
  if (!lastKey) return;
  for (let attempt = 0; attempt < 5; attempt++) {
    await new Promise((r) => setTimeout(r, 2000));
    const open = await findWindow(title, env, 100).then(
      () => true,
      () => false,
    );
    if (!open) return;
    await execFileAsync("xdotool", ["windowfocus", "--sync", id], { env }).catch(() => undefined);
    await execFileAsync("xdotool", ["key", "--clearmodifiers", lastKey], { env });
  }
  throw new Error(`the dialog ${title} did not close`);
}

// Clicks with the pointer at a point given in the window's own pixels.
export async function clickInWindow(id, point, env) {
  const origin = await windowGeometry(id, env);
  await execFileAsync(
    "xdotool",
    ["mousemove", "--sync", String(origin.x + point.x), String(origin.y + point.y)],
    { env },
  );
  await execFileAsync("xdotool", ["click", "1"], { env });
}

// Keeps what the X screen shows, GTK's tooltips and popups included, as <name>.png in the
// screenshot folder; with `area` ({ x, y, width, height } in screen pixels) only that part, `scale`
// times larger. Resolves with the file's path.
export async function grabScreen(env, name, area, scale = 1) {
  const file = screenshotFile(name);
  const rectangle = area ? [area.x, area.y, area.width, area.height, scale].map(String) : [];
  await execFileAsync(process.env.VELLUMARK_GRAB_SCREEN, [file, ...rectangle], { env });
  return file;
}

// The screen rectangle of the page's element `selector` in the program's window `windowId`.
export async function screenRect(driver, windowId, env, selector) {
  const origin = await windowGeometry(windowId, env);
  const rect = await driver.executeScript(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     return { x: r.x, y: r.y, width: r.width, height: r.height };`,
    selector,
  );
  return {
    x: Math.round(origin.x + rect.x),
    y: Math.round(origin.y + rect.y),
    width: Math.round(rect.width),
    height: Math.round(rect.height),
  };
}

// The window's place and size as the X server has them.
export async function windowGeometry(id, env) {
  const { stdout } = await execFileAsync("xdotool", ["getwindowgeometry", "--shell", id], { env });
  const value = (key) => Number(stdout.match(new RegExp(`^${key}=(\\d+)`, "m"))[1]);
  return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}

// The window's size as the X server has it.
export async function windowSize(id, env) {
  const { width, height } = await windowGeometry(id, env);
  return { width, height };
}

// Asks the window to close, as a window manager's close button does.
export function closeWindow(id, env) {
  return execFileAsync(process.env.VELLUMARK_CLOSE_WINDOW, [id], { env });
}

// Shows a window at the screen's right edge from which `files` can be dragged. Returns stop().
export async function startDragSource(files, env, x = 1500) {
  const child = spawn(process.env.VELLUMARK_DRAG_SOURCE, [String(x), ...files], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  await withTimeout(
    new Promise((resolve, reject) => {
      child.stdout.on("data", (chunk) => String(chunk).includes("ready") && resolve());
      child.on("exit", (code) => reject(new Error(`drag source ended with ${code}`)));
    }),
    10_000,
    "showing the drag source",
  );
  return { stop: () => child.kill("SIGTERM") };
}

// Moves the pointer with button 1 held through `points` ([x, y] pairs), as a person drags. An
// async function among the points runs at that moment of the drag, the button still held.
export async function dragThrough(points, env) {
  const pause = () => new Promise((r) => setTimeout(r, 150));
  const [first, ...rest] = points;
  await execFileAsync("xdotool", ["mousemove", String(first[0]), String(first[1])], { env });
  await pause();
  await execFileAsync("xdotool", ["mousedown", "1"], { env });
  await pause();
  try {
    for (const point of rest) {
      if (typeof point === "function") {
        await point();
        continue;
      }
      await execFileAsync("xdotool", ["mousemove", String(point[0]), String(point[1])], { env });
      await pause();
    }
  } finally {
    // A failed step lets go too: a button left held would start the next drag as a move.
    await execFileAsync("xdotool", ["mouseup", "1"], { env });
    await pause();
  }
}

// From now on the page notes the drag events it hears from the window (until it reloads).
export function noteDragEvents(driver) {
  return driver.executeScript(
    `window.__heardDrags = [];
     for (const event of ["drag-enter", "drag-over", "drag-leave", "drag-drop"]) {
       window.__VELLUMARK__.listen(event, () => window.__heardDrags.push(event));
     }`,
  );
}

// A point of dragThrough that waits until the page has heard the drag enter (noteDragEvents
// first). The window learns of a drag's files only at some motion after the pointer came in, and
// on a busy machine that can be after the last one: a drag released then, before the window has
// answered it, ends without a drop.
export function pageHeardDrag(driver) {
  return () =>
    driver.wait(
      () => driver.executeScript("return (window.__heardDrags ?? []).includes('drag-enter');"),
      15_000,
      "the page did not hear the drag enter",
    );
}

// Makes a client through the board's new-client dialog, as a person does. The dialog is used only
// once its opening animation is over: a click aimed at a button that still moves lands beside it,
// on the dimmed page, which closes the dialog without making the client.
export async function createClientOnBoard(driver, { name, phone = "" }) {
  const present = (selector) =>
    driver.executeScript("return !!document.querySelector(arguments[0]);", selector);
  await driver.wait(() => present("[data-testid=kanban-board]"), 15_000, "the board did not show");
  await driver.findElement({ xpath: "//button[normalize-space()='Новый клиент']" }).click();
  await driver.wait(
    () => present("#new-client-name"),
    15_000,
    "the new-client dialog did not open",
  );
  await driver.wait(
    () =>
      driver.executeScript(
        "return document.getAnimations().every((a) => a.playState !== 'running');",
      ),
    15_000,
    "the dialog did not finish opening",
  );
  await driver.findElement({ css: "#new-client-name" }).sendKeys(name);
  if (phone) await driver.findElement({ css: "#new-client-phone" }).sendKeys(phone);
  await driver.findElement({ xpath: "//button[normalize-space()='Создать']" }).click();
  await driver.wait(
    async () => !(await present("[role=dialog]")),
    15_000,
    "the dialog did not close",
  );
}

// Creates a client on the board whose card then waits for its autosave for good: the test build's
// page hook holds the autosave, so only the page's unload can send the card.
export async function createClientWaitingForAutosave(driver, name) {
  await driver.executeScript("window.__VELLUMARK_TEST__.holdAutosave();");
  await createClientOnBoard(driver, { name });
  await driver.wait(
    () =>
      driver.executeScript(
        "return !!document.querySelector(`article[aria-label='${arguments[0]}']`);",
        name,
      ),
    15_000,
    "the new card is not on the board",
  );
}

// A private session bus for the programs of one test, with the standard session configuration
// or the one that `args` name. Returns { env, stop() }.
export async function startSessionBus(env, args = ["--session"]) {
  const child = spawn("dbus-daemon", [...args, "--nofork", "--print-address=1"], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await withTimeout(
    new Promise((resolve, reject) => {
      let text = "";
      child.stdout.on("data", (chunk) => {
        text += chunk;
        if (text.includes("\n")) resolve(text.trim());
      });
      child.on("exit", (code) => reject(new Error(`dbus-daemon ended with ${code}`)));
    }),
    10_000,
    "starting a session bus",
  );
  return { env: { ...env, DBUS_SESSION_BUS_ADDRESS: address }, stop: () => child.kill("SIGTERM") };
}

// Waits until `file` exists, then gives its text.
export async function waitForFile(file, ms = 10_000) {
  const until = Date.now() + patience(ms);
  while (!fs.existsSync(file)) {
    if (Date.now() > until) throw new Error(`${file} did not appear`);
    await new Promise((r) => setTimeout(r, 50));
  }
  return fs.readFileSync(file, "utf8");
}

// Makes a desktop handler named `name` the default for `mimeTypes` (in XDG_DATA_HOME and
// XDG_CONFIG_HOME of `env`): it writes the arguments it is started with, one per line, to the
// file whose path is returned. `argument` is its desktop-entry field code ("%u" a link, "%f" a
// file).
export function installRecordingHandler(env, root, name, mimeTypes, argument = "%u") {
  const script = path.join(root, `record-${name}`);
  const out = path.join(root, `${name}.out`);
  fs.writeFileSync(
    script,
    `#!/bin/sh\nprintf '%s\\n' "$@" > '${out}.part' && mv '${out}.part' '${out}'\n`,
    { mode: 0o700 },
  );
  const applications = path.join(env.XDG_DATA_HOME, "applications");
  fs.mkdirSync(applications, { recursive: true });
  const desktop = `vellumark-test-${name}.desktop`;
  fs.writeFileSync(
    path.join(applications, desktop),
    `[Desktop Entry]\nType=Application\nName=${name}\nExec=${script} ${argument}\nMimeType=${mimeTypes.join(";")};\nNoDisplay=true\n`,
  );
  fs.writeFileSync(
    path.join(env.XDG_CONFIG_HOME, "mimeapps.list"),
    `[Default Applications]\n${mimeTypes.map((type) => `${type}=${desktop}\n`).join("")}`,
  );
  return out;
}
