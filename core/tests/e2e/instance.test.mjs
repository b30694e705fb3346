// One running program per data folder without a session bus (with one, window.test.mjs sees the second
// start raise the first window), and how a start that cannot run ends: with
// "error while running Vellumark: ..." and exit code 101.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  closeWindow,
  execFileAsync,
  makeFolders,
  programWindow,
  startProgram,
  startSessionBus,
} from "./harness.mjs";

const title = "Веллумарк";

// These scenarios kill and start programs while nothing else is on the display, and the X server
// starts over whenever its last client leaves: a start in that moment ends with "cannot open
// display". A client that only watches the root window stays connected for the whole file.
let displayHolder;
before(() => {
  displayHolder = spawn("xprop", ["-root", "-spy"], { stdio: "ignore" });
});
after(() => displayHolder.kill());

async function visibleWindows(env) {
  try {
    const { stdout } = await execFileAsync(
      "xdotool",
      ["search", "--onlyvisible", "--name", `^${title}$`],
      { env },
    );
    return stdout.trim().split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

// Two real programs on one data folder, without a session bus: the lock lives in the data folder
// itself, so it holds whatever XDG_RUNTIME_DIR each start sees, or whether it sees one at all.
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
  test(`without a session bus a second start on the same data ends with code 101 and the first runs on (${setting})`, async () => {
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
    const lockFile = path.join(folders.env.XDG_DATA_HOME, "ru.vellumark.desktop", "vellumark.lock");
    try {
      const first = startProgram(envOf("first"));
      const id = await programWindow(first, folders.env);
      const second = await startProgram(envOf("second")).exited;
      assert.equal(second.code, 101, second.stderr);
      assert.match(
        second.stderr,
        /^error while running Vellumark: another Vellumark is already running on this data folder \(it holds (.+)\), and its window could not be brought to the front: .+$/m,
      );
      assert.ok(second.stderr.includes(`(it holds ${lockFile})`), second.stderr);
      assert.equal((fs.statSync(lockFile).mode & 0o777).toString(8), "600");
      assert.deepEqual(await visibleWindows(folders.env), [id]);
      assert.equal(first.child.exitCode, null, "the first program ended");

      // A program that dies leaves no lock behind.
      first.child.kill("SIGKILL");
      await first.exited;
      const third = startProgram(envOf("second"));
      const thirdId = await programWindow(third, folders.env);
      await closeWindow(thirdId, folders.env);
      assert.equal((await third.exited).code, 0);
    } finally {
      folders.remove();
    }
  });
}

test("a start that cannot register on the session bus ends with code 101 and says why", async () => {
  const folders = makeFolders();
  // A bus whose policy refuses the program's name.
  const config = path.join(folders.root, "bus.conf");
  fs.writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
      "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
    <busconfig>
      <include>/usr/share/dbus-1/session.conf</include>
      <policy context="mandatory">
        <deny own="ru.vellumark.desktop"/>
      </policy>
    </busconfig>`,
  );
  const bus = await startSessionBus(folders.env, ["--config-file", config]);
  try {
    const result = await startProgram(bus.env).exited;
    assert.equal(result.code, 101, result.stderr);
    assert.match(
      result.stderr,
      /^error while running Vellumark: cannot register the application: .+/m,
    );
    assert.deepEqual(await visibleWindows(bus.env), []);
  } finally {
    bus.stop();
    folders.remove();
  }
});
