// The program under test and what surrounds it: its binary, fresh HOME and XDG folders with the
// data folder and settings in them, the server it is named, and its processes.
//
// Environment: VELLUMARK_BINARY (the program, built with the automation entry; a relative path is
// taken from the current folder), VELLUMARK_TEST_SIGNING_KEY (the test build's private key).

import assert from "node:assert/strict";
import { spawn, execFile } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";

export const binary = process.env.VELLUMARK_BINARY && path.resolve(process.env.VELLUMARK_BINARY);
export const execFileAsync = promisify(execFile);

/** A text as one word of a POSIX shell's command line. */
export const shellQuote = (text) => `'${text.replaceAll("'", `'\\''`)}'`;

// The maker's server as a test build's program sees it: the origin in VELLUMARK_TEST_SERVER. A
// scenario with a server of its own names it there (setTestServer); every other program is given
// a loopback address where nothing answers (a port below 1024, which no test server takes: they
// all listen on a free port the system gives them), so that its background work fails at once
// and never reaches another test's server.
export const noServer = "https://127.0.0.1:1";

// Makes the tests' own loopback HTTPS server at `origin` the program's server, trusted through
// the certificates in `caFile` (the authority, then the server's own certificate).
export function setTestServer(folders, { origin, caFile }) {
  folders.env.VELLUMARK_TEST_SERVER = origin;
  folders.env.VELLUMARK_TEST_CA_FILE = caFile;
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
    VELLUMARK_TEST_SERVER: noServer,
    // A web process that outlives its program (killed, or still ending) would otherwise keep
    // writing its shader cache into the folders while they are removed.
    MESA_SHADER_CACHE_DISABLE: "true",
    // The test display has no GPU, so WebKit's GPU painting runs on Mesa's software rasteriser,
    // whose painting worker now and then crashes the web process (a SkiaGPUWorker fault in
    // swrast_dri.so, seen as "page crash or hang" in a scenario that passes on its rerun). WebKit
    // paints on the CPU instead, as it does where no GPU acceleration is available.
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1",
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

/** The program's data folder (its database, settings and outputs) in these folders. */
export const dataFolder = (folders) => path.join(folders.env.XDG_DATA_HOME, "ru.vellumark.desktop");

/** The program's settings file in these folders. */
export const settingsFile = (folders) => path.join(dataFolder(folders), "settings.json");

/** The program's database in these folders. */
export const databaseFile = (folders) => path.join(dataFolder(folders), "vellumark.db");

/**
 * Writes the program's settings before it starts, its data folder made private as the program
 * makes it; `mode` gives the file's own permissions.
 */
export function writeSettings(folders, settings, { mode } = {}) {
  fs.mkdirSync(dataFolder(folders), { recursive: true, mode: 0o700 });
  fs.writeFileSync(settingsFile(folders), JSON.stringify(settings), { mode });
}

/** Makes a clients folder `name` beside the other folders and names it in the settings. */
export function makeClientsFolder(folders, name = "Клиенты") {
  const clientsRoot = path.join(folders.root, name);
  fs.mkdirSync(clientsRoot, { recursive: true });
  writeSettings(folders, { clients_folder: clientsRoot });
  return clientsRoot;
}

// Fresh folders whose settings choose a clients folder ("Клиенты" beside the others).
export function makeFoldersWithClientsRoot() {
  const folders = makeFolders();
  const clientsRoot = makeClientsFolder(folders);
  return { folders, dataDir: dataFolder(folders), clientsRoot };
}

// What still runs in these folders (the program and its web processes): the ids of every process
// of ours whose HOME is the folders' own.
export function processesOf(env) {
  const mark = Buffer.from(`\0HOME=${env.HOME}\0`);
  return fs
    .readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name) && Number(name) !== process.pid)
    .filter((pid) => {
      try {
        return Buffer.concat([Buffer.from([0]), fs.readFileSync(`/proc/${pid}/environ`)]).includes(
          mark,
        );
      } catch {
        return false; // gone already, or not ours
      }
    })
    .map(Number);
}

/** The fields of /proc/<pid>/stat after the process's name: [state, parent, group, ...]. */
function statFields(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

/** The parent of the process `pid`; 0 once it has gone. */
export function parentOf(pid) {
  try {
    return Number(statFields(pid)[1]);
  } catch {
    return 0;
  }
}

// The processes `pid` started and those they started in turn (the program's web and network
// processes), as they run now: by their parents, which a process left behind no longer has.
export function descendantsOf(pid) {
  const parents = new Map();
  for (const name of fs.readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    const parent = parentOf(name);
    if (parent !== 0) parents.set(Number(name), parent);
  }
  const found = [];
  for (let at = [pid]; at.length > 0;) {
    at = [...parents].filter(([, parent]) => at.includes(parent)).map(([child]) => child);
    found.push(...at);
  }
  return found;
}

// What the process `pid` is, for a message: its name and state, or that it has gone.
export function processName(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
    const field = (name) => status.match(new RegExp(`^${name}:\\s*(.*)$`, "m"))?.[1] ?? "?";
    return `${pid} ${field("Name")} (${field("State")})`;
  } catch {
    return `${pid} (gone)`;
  }
}

// Whether the process `pid` still runs: it is there, no zombie, and no SIGKILL sent to it waits to
// end it (a process with one pending runs none of its own code again).
export function stillRuns(pid) {
  let status;
  try {
    status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  } catch {
    return false; // gone
  }
  if (/^State:\s*[ZX]/m.test(status)) return false;
  const killBit = 1n << 8n; // SIGKILL, signal 9
  return ["SigPnd", "ShdPnd"].every((field) => {
    const pending = status.match(new RegExp(`^${field}:\\s*([0-9a-f]+)$`, "m"));
    return !pending || (BigInt(`0x${pending[1]}`) & killBit) === 0n;
  });
}

/** The program's own process among those running in these folders (not its web processes). */
export function programProcess(folders) {
  const own = fs.realpathSync(binary);
  const found = processesOf(folders.env).filter((pid) => {
    try {
      return fs.realpathSync(`/proc/${pid}/exe`) === own;
    } catch {
      return false; // gone already
    }
  });
  assert.equal(found.length, 1, `not one program running in the folders: ${found}`);
  return found[0];
}

// Kills what still runs in these folders (the program and its web processes).
export function endProcessesOf(env) {
  for (const pid of processesOf(env)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // gone already
    }
  }
}

// Whether the process `pid` itself listens on 127.0.0.1:`port`. A port the system called free a
// moment ago may have been taken since by a server of a test running beside this one: a
// connection to it would reach that server instead.
export function listensOn(pid, port) {
  const local = `0100007F:${port.toString(16).toUpperCase().padStart(4, "0")}`;
  try {
    const socket = fs
      .readFileSync(`/proc/${pid}/net/tcp`, "utf8")
      .split("\n")
      .map((line) => line.trim().split(/\s+/))
      .find((fields) => fields[1] === local && fields[3] === "0A");
    if (!socket) return false;
    const link = `socket:[${socket[9]}]`;
    return fs.readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === link;
      } catch {
        return false;
      }
    });
  } catch {
    return false; // the process has ended
  }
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

// Writes an executable script into `folders.root` that runs the program with its arguments and
// then writes the program's exit code into the file `exitFile`, for sessions whose program ends
// by itself. Returns the script's path.
export function exitRecordingBinary(folders, exitFile) {
  const script = path.join(folders.root, "run-and-note-exit");
  fs.writeFileSync(
    script,
    `#!/bin/sh\n${shellQuote(binary)} "$@"\necho $? > ${shellQuote(exitFile)}\n`,
    { mode: 0o755 },
  );
  return script;
}

// WebKitWebDriver starts the program with its output thrown away. A session starts this script
// instead, which runs `program` with the same arguments and appends its output to `logFile`.
export function outputKeepingBinary(folders, program, logFile) {
  const script = `${logFile}.sh`;
  fs.writeFileSync(
    script,
    `#!/bin/sh\nexec ${shellQuote(program)} "$@" >>${shellQuote(logFile)} 2>&1\n`,
    { mode: 0o755 },
  );
  return script;
}
