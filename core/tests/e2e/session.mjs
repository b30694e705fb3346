// A WebDriver session of the real window: the program started through WebKitWebDriver on fresh
// folders, its output kept, the screenshot of each scenario's last screen, and everything it
// started stopped.
//
// Environment: VELLUMARK_APP_DIR (for selenium-webdriver in app/node_modules; a relative folder,
// as the benchmarks' headers give it, is taken from the current folder) and those of program.mjs.

import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";

import { displayState } from "./display.mjs";
import { screenshot } from "./page.mjs";
import {
  binary,
  endProcessesOf,
  listensOn,
  makeFolders,
  outputKeepingBinary,
  programProcess,
} from "./program.mjs";
import { patience, until, withTimeout } from "./waiting.mjs";

const requireFromApp = createRequire(
  path.resolve(process.env.VELLUMARK_APP_DIR ?? ".", "package.json"),
);
const { Builder } = requireFromApp("selenium-webdriver");

const sessionTimeoutMs = 30_000;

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

// Starts WebKitWebDriver on a free port with the folders' environment; resolves once it listens
// there itself. When another program took the port first, the driver ends and a new port is
// tried. Resolves with { child, port, log() }.
async function startDriver(env) {
  let said = "";
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env,
      stdio: ["ignore", "ignore", "pipe"],
    });
    child.stderr.on("data", (chunk) => (said += chunk));
    const deadline = Date.now() + patience(10_000);
    while (child.exitCode === null && child.signalCode === null && Date.now() < deadline) {
      if (listensOn(child.pid, port)) return { child, port, log: () => said };
      await new Promise((r) => setTimeout(r, 50));
    }
    if (child.exitCode === null) child.kill("SIGTERM");
    if (attempt === 3) {
      throw new Error(`WebKitWebDriver did not listen on a free port:\n${said || "(nothing)"}`);
    }
  }
}

// Starts the program under WebKitWebDriver. Returns { driver, folders, stop(), log() }; log() is
// what WebKitWebDriver and the program said so far. `browserOptions` adds to the WebKitGTK options
// of the session; its `binary` replaces the program (for instance a wrapper that notes how the
// program ended).
export async function startSession(folders = makeFolders(), browserOptions = {}) {
  const { child: driverProcess, port, log: driverLog } = await startDriver(folders.env);
  const programLog = path.join(folders.root, `program-${port}.log`);
  const log = () => {
    const program = fs.existsSync(programLog) ? fs.readFileSync(programLog, "utf8") : "";
    const said = (text, limit) => (text ? text.slice(-limit) : "(nothing)\n");
    return `WebKitWebDriver said:\n${said(driverLog(), 4000)}The program said:\n${said(program, 8000)}`;
  };
  const stopDriver = () => {
    if (driverProcess.exitCode === null) driverProcess.kill("SIGTERM");
  };
  try {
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
    error.message += `\n${log()}${await displayState(folders.env)}`;
    throw error;
  }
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

// Runs `body(session)` in a fresh session on `folders`, then ends the program with `signal` (a
// power cut ends it as SIGKILL does, a logout or shutdown as SIGTERM does) and waits until it has
// gone; whatever it leaves running (a killed program's web processes) is ended too.
export async function runThenEnd(signal, body, folders) {
  const session = await startSession(folders);
  try {
    await body(session);
    const pid = programProcess(folders);
    process.kill(pid, signal);
    await until(() => !fs.existsSync(`/proc/${pid}`), `the program did not end on ${signal}`);
  } finally {
    await session.stop().catch(() => {});
    endProcessesOf(folders.env);
  }
}
