// A private desktop for window tests: the stand-in file manager on a test's own session bus, so
// that what the program hands to the desktop can be read back.

import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { makeFolders, startSessionBus } from "./harness.mjs";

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
