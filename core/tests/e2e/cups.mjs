// A private CUPS server for a window test (see tests/cups/cups-test-server): two raw queues,
// "Office_Laser" (the server's default) and "Archive_PDF", whose jobs land in a capture folder.

import { execFile } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
const script = process.env.VELLUMARK_CUPS_TEST_SERVER;

/**
 * Starts the server. Resolves with { env, capture, jobs(), stop() }: `env` holds CUPS_SERVER and
 * CUPS_SERVERROOT for the programs that should print there (their HOME keeps their lpoptions);
 * jobs() names the jobs that have arrived whole in the capture folder, sorted (the back end writes
 * each as "<queue>-<job id>.part" and renames it into place).
 */
export async function startCupsServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vellumark-cups-"));
  // cupsd started by root runs the capture back end in this tree as another user.
  fs.chmodSync(dir, 0o755);
  const stop = async () => {
    await run(script, ["stop", dir]).catch(() => undefined);
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    const { stdout } = await run(script, ["start", dir]);
    const values = Object.fromEntries(
      stdout
        .trim()
        .split("\n")
        .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
    );
    return {
      env: { CUPS_SERVER: values.CUPS_SERVER, CUPS_SERVERROOT: values.CUPS_SERVERROOT },
      capture: values.CUPS_TEST_CAPTURE,
      jobs: () =>
        fs
          .readdirSync(values.CUPS_TEST_CAPTURE)
          .filter((name) => !name.endsWith(".part"))
          .sort(),
      stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** What `lpstat -d` says of the default printer for the programs of `env` (their HOME's lpoptions). */
export async function defaultPrinter(env) {
  return (await run("lpstat", ["-d"], { env })).stdout.trim();
}
