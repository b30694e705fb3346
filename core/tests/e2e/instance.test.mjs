// One running program per data folder, with real programs: the lock is on the data folder itself,
// so renaming or deleting files in it does not undo it; a start on another data folder opens its
// own window; a second start on the same data folder brings the running window forward (with a
// session bus; window.test.mjs), and one that cannot says so in a small window of its own, in
// Russian, and ends with code 101 (without a display, on the standard error stream).

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { startSessionBus } from "./desktop.mjs";
import { answerDialog } from "./dialogs.mjs";
import {
  closeWindow,
  findWindow,
  mainWindowTitle,
  programWindow,
  visibleWindows,
  windowScreenshot,
} from "./display.mjs";
import { dataFolder, endProcessesOf, makeFolders, startProgram } from "./program.mjs";
import { patience } from "./waiting.mjs";

const refusalTitle = "Веллумарк уже открыт";

// These scenarios kill and start programs while nothing else is on the display, and the X server
// starts over whenever its last client leaves: a start in that moment ends with "cannot open
// display". A client that only watches the root window stays connected for the whole file.
let displayHolder;
before(() => {
  displayHolder = spawn("xprop", ["-root", "-spy"], { stdio: "ignore" });
});
after(() => displayHolder.kill());

/** The program's main windows on the display of `env`. */
const mainWindows = (env) => visibleWindows(env, mainWindowTitle);

// The bus as the broker's texts name it, with a hyphen that never breaks the name in two.
const dbus = "D\u2011Bus";
const noBus = `сеансовая шина ${dbus} недоступна`;

// The line a refused start writes, with the reason the window could not come forward.
function assertRefusalLine(stderr, folders, reason) {
  const line = stderr.split("\n").find((text) => text.startsWith("error while running Vellumark:"));
  assert.ok(line, stderr);
  assert.equal(
    line,
    `error while running Vellumark: Веллумарк уже открыт с этой папкой данных. Его окно не ` +
      `удалось вывести на передний план: ${reason}.`,
  );
  assert.ok(stderr.includes(`Папка данных: ${dataFolder(folders)}\n`), stderr);
}

// A second start whose running program cannot be reached shows the refusal window; the broker
// closes it and the start ends with 101. Gives the start's result.
async function refusedStart(env, screenshotName) {
  const start = startProgram(env);
  try {
    const dialog = await findWindow(refusalTitle, env, 30_000);
    if (screenshotName) await windowScreenshot(dialog, screenshotName, env);
    await answerDialog(refusalTitle, env, [{ key: "Return" }]);
  } catch (error) {
    error.message += `\nThe second start wrote:\n${start.output.stderr || "(nothing)"}`;
    throw error;
  }
  return start.exited;
}

// Two real programs on one data folder, without a session bus: the lock lives with the data
// folder itself, so it holds whatever XDG_RUNTIME_DIR each start sees, or whether it sees one at
// all, and whatever happens to the files in the folder meanwhile.
for (const [setting, runtimeOf] of [
  [
    "two different XDG_RUNTIME_DIR",
    (folders, which) => path.join(folders.root, `runtime-${which}`),
  ],
  [
    "XDG_RUNTIME_DIR for the first start only",
    (folders, which) => (which === "first" ? folders.env.XDG_RUNTIME_DIR : undefined),
  ],
  ["no XDG_RUNTIME_DIR", () => undefined],
]) {
  test(`without a session bus a second start on the same data says so in its own window, ends with code 101 and the first runs on (${setting})`, async () => {
    const folders = makeFolders();
    const envOf = (which) => {
      const env = { ...folders.env };
      const runtime = runtimeOf(folders, which);
      if (runtime === undefined) {
        delete env.XDG_RUNTIME_DIR;
      } else {
        fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
        env.XDG_RUNTIME_DIR = runtime;
      }
      return env;
    };
    const data = dataFolder(folders);
    // A lock file as an earlier version left it, which a clean-up tool renames and then deletes.
    fs.mkdirSync(data, { recursive: true, mode: 0o700 });
    const lockFile = path.join(data, "vellumark.lock");
    fs.writeFileSync(lockFile, "");
    try {
      const first = startProgram(envOf("first"));
      const id = await programWindow(first, folders.env);
      // Its missing bus matters only to a second start, which tells it itself: the first, with
      // its window up, has said nothing of a second start that never happened.
      assert.doesNotMatch(first.output.stderr, /second start|session bus/);
      fs.renameSync(lockFile, `${lockFile}.old`);
      fs.rmSync(`${lockFile}.old`);

      const second = await refusedStart(
        envOf("second"),
        setting === "no XDG_RUNTIME_DIR" ? "instance-refused-no-bus" : undefined,
      );
      assert.equal(second.code, 101, second.stderr);
      assertRefusalLine(second.stderr, folders, noBus);
      assert.equal((fs.statSync(data).mode & 0o777).toString(8), "700");
      assert.deepEqual(await mainWindows(folders.env), [id]);
      assert.deepEqual(await visibleWindows(folders.env, refusalTitle), []);
      assert.equal(first.child.exitCode, null, "the first program ended");

      // Without any display the same text goes to the standard error stream alone.
      const headless = envOf("second");
      delete headless.DISPLAY;
      const blind = await startProgram(headless).exited;
      assert.equal(blind.code, 101, blind.stderr);
      assertRefusalLine(blind.stderr, folders, noBus);

      // A program that dies leaves no lock behind.
      first.child.kill("SIGKILL");
      await first.exited;
      const third = startProgram(envOf("second"));
      const thirdId = await programWindow(third, folders.env);
      await closeWindow(thirdId, folders.env);
      assert.equal((await third.exited).code, 0);
    } finally {
      endProcessesOf(folders.env);
      folders.remove();
    }
  });
}

// The window of the program `start` beside the window `known`, waiting until it shows.
async function windowBeside(env, known, start) {
  const deadline = Date.now() + patience(30_000);
  for (;;) {
    const ids = (await mainWindows(env)).filter((id) => id !== known);
    if (ids.length > 0) return ids[0];
    const ended = start.child.exitCode !== null;
    if (ended || Date.now() > deadline) {
      const state = ended ? `ended with code ${start.child.exitCode}` : "runs without a window";
      throw new Error(`the second program ${state}; it wrote:\n${start.output.stderr}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

test("a start on another data folder opens its own window beside the first, and a start on the first's folder raises the first", async () => {
  const first = makeFolders();
  const other = makeFolders();
  const bus = await startSessionBus(first.env);
  const firstEnv = bus.env;
  const otherEnv = {
    ...other.env,
    DBUS_SESSION_BUS_ADDRESS: bus.env.DBUS_SESSION_BUS_ADDRESS,
  };
  try {
    const one = startProgram(firstEnv);
    const oneId = await programWindow(one, firstEnv);
    const two = startProgram(otherEnv);
    const twoId = await windowBeside(firstEnv, oneId, two);
    assert.notEqual(twoId, oneId);
    assert.equal(one.child.exitCode, null, "the first program ended");
    assert.equal(two.child.exitCode, null, "the program on the other folder ended");

    // Each folder's second start reaches its own folder's program and opens nothing.
    for (const env of [firstEnv, otherEnv]) {
      const again = await startProgram(env).exited;
      assert.equal(again.code, 0, again.stderr);
      assert.equal(again.stderr, "");
    }
    assert.deepEqual((await mainWindows(firstEnv)).sort(), [oneId, twoId].sort());

    await closeWindow(twoId, otherEnv);
    assert.equal((await two.exited).code, 0);
    await closeWindow(oneId, firstEnv);
    assert.equal((await one.exited).code, 0);
  } finally {
    endProcessesOf(first.env);
    endProcessesOf(other.env);
    bus.stop();
    first.remove();
    other.remove();
  }
});

test("a program whose bus refuses its name runs all the same, and a second start that cannot reach it says so in its own window and ends with code 101", async () => {
  const folders = makeFolders();
  // A bus whose policy refuses every name of the program.
  const config = path.join(folders.root, "bus.conf");
  fs.writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
      "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
    <busconfig>
      <include>/usr/share/dbus-1/session.conf</include>
      <policy context="mandatory">
        <deny own_prefix="ru.vellumark.desktop"/>
      </policy>
    </busconfig>`,
  );
  const bus = await startSessionBus(folders.env, ["--config-file", config]);
  try {
    const first = startProgram(bus.env);
    const id = await programWindow(first, bus.env);
    assert.match(
      first.output.stderr,
      /^vellumark: a second start on this data folder will not find this window on the session bus, and will say that Vellumark is already open instead of bringing it forward: the name ru\.vellumark\.desktop\.Data_[0-9a-f]+_[0-9a-f]+ was refused: .+$/m,
    );

    const second = await refusedStart(bus.env, "instance-refused");
    assert.equal(second.code, 101, second.stderr);
    assertRefusalLine(second.stderr, folders, `программа не отвечает через сеансовую шину ${dbus}`);
    assert.deepEqual(await mainWindows(bus.env), [id]);
    await closeWindow(id, bus.env);
    assert.equal((await first.exited).code, 0);
  } finally {
    endProcessesOf(folders.env);
    bus.stop();
    folders.remove();
  }
});
