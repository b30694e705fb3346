// A private desktop for window tests: the stand-in file manager on a test's own session bus and a
// recording browser chosen through the XDG folders, so that what the program hands to the desktop
// can be read back.

import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { makeFolders, startSessionBus } from "./harness.mjs";

// Waits until the file exists and resolves with its text.
export async function waitForFile(file, ms = 10_000) {
  const until = Date.now() + ms;
  while (!fs.existsSync(file)) {
    if (Date.now() > until) throw new Error(`${file} did not appear`);
    await new Promise((r) => setTimeout(r, 50));
  }
  return fs.readFileSync(file, "utf8");
}

// The stand-in file manager on the bus of `env`; resolves once it owns its name.
export function startFileManager(env, calls) {
  const child = spawn(process.env.VELLUMARK_FAKE_FILE_MANAGER, [calls], { env, stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    child.stdout.on("data", (chunk) => String(chunk).includes("ready") && resolve({ stop: () => child.kill("SIGTERM") }));
    child.on("exit", (code) => reject(new Error(`the file manager ended with ${code}`)));
  });
}

// A browser that writes the link it was given to `out` and is the default for https links.
export function installRecordingBrowser(env, root) {
  const script = path.join(root, "record-browser");
  const out = path.join(root, "browser.out");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$@" > '${out}.part' && mv '${out}.part' '${out}'\n`, { mode: 0o700 });
  const applications = path.join(env.XDG_DATA_HOME, "applications");
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(
    path.join(applications, "vellumark-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Browser\nExec=${script} %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  fs.writeFileSync(
    path.join(env.XDG_CONFIG_HOME, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=vellumark-test-browser.desktop\n",
  );
  return out;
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
