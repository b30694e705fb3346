// A private desktop for window tests: a session bus of the test's own with the stand-in file
// manager on it, handlers of its own that record what the program hands them, or no program for
// folders, files and links at all, so that what the program hands to the desktop can be read back.

import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { makeFolders } from "./program.mjs";
import { withTimeout } from "./waiting.mjs";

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

// The stand-in file manager on the bus of `env`; resolves once it owns its name.
export function startFileManager(env, calls) {
  const child = spawn(process.env.VELLUMARK_FAKE_FILE_MANAGER, [calls], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  return new Promise((resolve, reject) => {
    child.stdout.on(
      "data",
      (chunk) => String(chunk).includes("ready") && resolve({ stop: () => child.kill("SIGTERM") }),
    );
    child.on("exit", (code) => reject(new Error(`the file manager ended with ${code}`)));
  });
}

/**
 * Runs `body(folders, fileManagerCalls)` with fresh folders on a private session bus that has the
 * stand-in file manager, which writes every item it is asked to show into `fileManagerCalls`;
 * stops and removes it all afterwards.
 */
export async function withPrivateDesktop(body) {
  const folders = makeFolders();
  const bus = await startSessionBus(folders.env);
  folders.env = bus.env;
  const calls = path.join(folders.root, "file-manager.calls");
  let fileManager;
  try {
    fileManager = await startFileManager(folders.env, calls);
    await body(folders, calls);
  } finally {
    fileManager?.stop();
    bus.stop();
    folders.remove();
  }
}

/**
 * Leaves the desktop of `folders` without any program that opens folders, files or links: the
 * system's shared data is seen through a folder of the test's own (XDG_DATA_DIRS) that holds all
 * of /usr/share but its desktop entries, and there is no session bus, so no file manager.
 * Whatever the machine has installed, an opening then finds nothing.
 */
export function withoutDesktopPrograms(folders) {
  const shared = path.join(folders.root, "shared");
  fs.mkdirSync(shared, { recursive: true });
  for (const entry of fs.readdirSync("/usr/share")) {
    if (entry !== "applications")
      fs.symlinkSync(path.join("/usr/share", entry), path.join(shared, entry));
  }
  folders.env.XDG_DATA_DIRS = shared;
  return folders;
}
