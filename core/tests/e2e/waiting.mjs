// The window tests' time limits and the waits that apply them. Every module of the window tests
// waits through these, so that one factor scales every limit.

import fs from "node:fs";
import path from "node:path";

// The window tests' time limits guard against a hang; they are no speed check. Each limit written
// in the tests is what the step needs on a quiet machine with room to spare; the harness waits that
// times this factor, because on a machine kept busy by other builds (as beside eight busy
// processes on eight cores, scripts/busy-machine) the program, its web process and Xvfb's software
// rendering run several times slower, and a scenario must pass there too. driver.wait of a
// session and the harness's own waits apply it; a test's own limit of another kind goes through
// patience().
export const busyMachineFactor = 4;
export const patience = (ms) => ms * busyMachineFactor;

/**
 * Waits until `check` gives a truthy value, polling; resolves with it, fails with `what` (a text,
 * or a function that gives one, or a promise of one, at the moment of the failure) after `ms`.
 */
export async function until(check, what, ms = 15_000) {
  const end = Date.now() + patience(ms);
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end)
      throw new Error(`timed out: ${typeof what === "function" ? await what() : what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Settles as `promise` does, or fails with `what` once `quietMs` (scaled) have passed. */
export function withTimeout(promise, quietMs, what) {
  const ms = patience(quietMs);
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

/** Waits until `file` exists, then gives its text. */
export async function waitForFile(file, ms = 10_000) {
  const end = Date.now() + patience(ms);
  while (!fs.existsSync(file)) {
    if (Date.now() > end) throw new Error(`${file} did not appear`);
    await new Promise((r) => setTimeout(r, 50));
  }
  return fs.readFileSync(file, "utf8");
}

/**
 * Waits until `file` holds whole lines, its text ending with a newline, and gives that text. A
 * recorder that appends (the stand-in file manager) creates its file before it writes the line, so
 * the file's being there says nothing yet.
 */
export async function waitForLines(file, ms = 20_000) {
  const end = Date.now() + patience(ms);
  while (Date.now() < end) {
    try {
      const text = fs.readFileSync(file, "utf8");
      if (text.endsWith("\n")) return text;
    } catch {
      // not there yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${file} was not written within ${patience(ms)} ms`);
}

/** Waits until `file` holds a line of text and gives that line. */
export async function waitForFileLine(file, ms = 20_000) {
  return (await waitForLines(file, ms)).trim();
}

/** A temporary that a file is written under before it is renamed into place ("a.part", ".a.part"). */
const isTemporary = (name) => name.endsWith(".part");

// The files of `folder` by name with their inodes; null when the folder is not there or a file
// listed was gone by the time it was looked at.
function filesWithInodes(folder) {
  let names;
  try {
    names = fs.readdirSync(folder).sort();
  } catch (error) {
    if (error.code === "ENOENT") return null;
    throw error;
  }
  const files = {};
  for (const name of names) {
    const stat = fs.statSync(path.join(folder, name), { throwIfNoEntry: false });
    if (!stat) return null;
    files[name] = stat.ino;
  }
  return files;
}

/**
 * The files of `folder` by name, each with its inode (which tells a file written anew from one left
 * alone), read whole: two reads in a row that agree, neither holding the temporary of a write under
 * way. Null while the folder changes (a name listed and gone before it was looked at, a file
 * renamed into place between the reads), holds a temporary, or is not there.
 */
export function filesAtRest(folder) {
  const first = filesWithInodes(folder);
  if (first === null || Object.keys(first).some(isTemporary)) return null;
  const second = filesWithInodes(folder);
  return second !== null && JSON.stringify(second) === JSON.stringify(first) ? first : null;
}

/**
 * Waits until `folder` is at rest (filesAtRest) with files that `accept` takes, and gives them;
 * fails with `what` after `ms`.
 */
export function untilFilesAtRest(folder, accept, what, ms) {
  return until(
    () => {
      const files = filesAtRest(folder);
      return files !== null && accept(files) && files;
    },
    what,
    ms,
  );
}
