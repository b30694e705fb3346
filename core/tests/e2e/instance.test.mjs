// One running program per user without a session bus (with one, window.test.mjs sees the second
// start raise the first window), and how a start that cannot run ends: with
// "error while running Vellumark: ..." and exit code 101.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  closeWindow,
  execFileAsync,
  findWindow,
  makeFolders,
  startProgram,
  startSessionBus,
} from "./harness.mjs";

const title = "Веллумарк";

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

// Two real programs of one user, without a session bus: where the lock file lives depends on
// XDG_RUNTIME_DIR, and the guard holds either way.
for (const [setting, lockFile] of [
  [
    "with XDG_RUNTIME_DIR",
    (folders) => path.join(folders.env.XDG_RUNTIME_DIR, "ru.vellumark.desktop.lock"),
  ],
  [
    "without XDG_RUNTIME_DIR",
    (folders) => path.join(folders.env.XDG_STATE_HOME, "ru.vellumark.desktop", "vellumark.lock"),
  ],
]) {
  test(`without a session bus a second start ends with code 101 and the first runs on (${setting})`, async () => {
    const folders = makeFolders();
    const env = { ...folders.env };
    if (setting.startsWith("without")) delete env.XDG_RUNTIME_DIR;
    try {
      const first = startProgram(env);
      const id = await findWindow(title, env);
      const second = await startProgram(env).exited;
      assert.equal(second.code, 101, second.stderr);
      assert.match(
        second.stderr,
        /^error while running Vellumark: another Vellumark is already running for this user \(it holds (.+)\), and its window could not be brought to the front: .+$/m,
      );
      assert.ok(second.stderr.includes(`(it holds ${lockFile(folders)})`), second.stderr);
      assert.deepEqual(await visibleWindows(env), [id]);
      assert.equal(first.child.exitCode, null, "the first program ended");

      // A program that dies leaves no lock behind.
      first.child.kill("SIGKILL");
      await first.exited;
      const third = startProgram(env);
      const thirdId = await findWindow(title, env);
      await closeWindow(thirdId, env);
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
