// Program updates in the real window: the banner offers a version from a manifest server of the
// tests, "Позже" keeps it hidden for the rest of the day across a restart, and "Обновить сейчас"
// downloads and verifies a stub installer, ends the program with its waiting edit saved, runs the
// stub with "/S" once the program has gone, and brings the program's window back from the same
// executable.
//
// The manifest address goes into settings.json, so the server takes a free port of its own. The
// installer is signed with the test build's own key (VELLUMARK_TEST_SIGNING_KEY); the program's
// HTTP client trusts the server through VELLUMARK_TEST_CA_FILE.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import https from "node:https";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { closeWindow, findWindow, mainWindowTitle } from "./display.mjs";
import { button, invokeFromPage, screenshot, untilMoment, waitForPage } from "./page.mjs";
import { createClientWaitingForAutosave } from "./page_steps.mjs";
import {
  binary,
  databaseFile,
  execFileAsync,
  makeFolders,
  testSigningKey,
  writeSettings,
} from "./program.mjs";
import { makeCertificates, stopServer } from "./relay_server.mjs";
import { runScenario, startSession } from "./session.mjs";
import { until } from "./waiting.mjs";

const signingKeyFile = testSigningKey();
const banner = { css: "[data-testid=update-banner]" };

const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");
const sign = (bytes) =>
  "ed25519:" +
  crypto
    .sign(null, bytes, crypto.createPrivateKey(fs.readFileSync(signingKeyFile)))
    .toString("base64");

/** The page's local date, as the banner keys its dismissals. */
const todayKey = (driver) =>
  driver.executeScript(
    "const d = new Date(); return [d.getFullYear(), String(d.getMonth() + 1).padStart(2, '0'), String(d.getDate()).padStart(2, '0')].join('-');",
  );

/**
 * A manifest server on a free loopback port: GET /manifest.json offers `version` with the
 * installer `installer` at /setup.run, signed with the test build's key. Requests are counted
 * by path.
 */
async function startUpdateServer({ version, installer }) {
  const certificates = makeCertificates();
  const requests = [];
  const server = https.createServer(
    { cert: fs.readFileSync(certificates.certFile), key: fs.readFileSync(certificates.keyFile) },
    (request, response) => {
      requests.push(request.url);
      if (request.url === "/manifest.json") {
        const manifest = {
          version,
          url: `https://127.0.0.1:${server.address().port}/setup.run`,
          sha256: sha256(installer),
          signature: sign(installer),
          released_at: "2025-06-01",
          notes: "исправления и новые анкеты банков",
        };
        response.writeHead(200, { "content-type": "application/json" });
        response.end(JSON.stringify(manifest));
      } else if (request.url === "/setup.run") {
        response.writeHead(200, { "content-type": "application/octet-stream" });
        response.end(installer);
      } else {
        response.writeHead(404);
        response.end();
      }
    },
  );
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `https://127.0.0.1:${server.address().port}`,
    caFile: certificates.caFile,
    count: (url) => requests.filter((r) => r === url).length,
    stop: () => stopServer(server, certificates),
  };
}

/** Fresh folders whose settings name the server's manifest and whose program trusts it. */
function foldersFor(server) {
  const folders = makeFolders();
  writeSettings(
    folders,
    { update_manifest_url: `${server.origin}/manifest.json` },
    { mode: 0o600 },
  );
  folders.env.VELLUMARK_TEST_CA_FILE = server.caFile;
  return folders;
}

/** True while the process exists and has not ended (a zombie has ended). */
function running(pid) {
  try {
    return !/^State:\s*Z/m.test(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
  } catch {
    return false;
  }
}

const readIfThere = (file) => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "");

test("the banner offers a newer version, and «Позже» hides it for the rest of the day", async () => {
  const server = await startUpdateServer({
    version: "0.3.0",
    installer: Buffer.from("#!/bin/sh\n"),
  });
  const folders = foldersFor(server);
  try {
    await runScenario(
      "update-later",
      async ({ driver }) => {
        await waitForPage(driver);
        await driver.wait(
          async () => (await driver.findElements(banner)).length > 0,
          20_000,
          "no update banner",
        );
        const text = await driver.findElement(banner).getText();
        assert.match(
          text,
          /^Доступно обновление 0\.3\.0 — исправления и новые анкеты банков \(2025-06-01\)/,
        );
        assert.match(text, /Обновить сейчас/);
        assert.match(text, /Позже/);
        await screenshot(driver, "update-banner");

        await driver.findElement(button("Позже")).click();
        await driver.wait(
          async () => (await driver.findElements(banner)).length === 0,
          15_000,
          "the banner stayed",
        );
        assert.equal(
          await driver.executeScript(
            "return localStorage.getItem('vellumark-update-dismissed-0.3.0');",
          ),
          await todayKey(driver),
        );
      },
      folders,
    );
    const checksBefore = server.count("/manifest.json");
    await runScenario(
      "update-dismissed-after-restart",
      async ({ driver }) => {
        await waitForPage(driver);
        await until(
          () => server.count("/manifest.json") > checksBefore,
          "no check after the restart",
        );
        // The page's own check has its answer, the offer of 0.3.0, and has drawn what it makes
        // of it.
        await untilMoment(driver, "answered:check_for_update");
        const answer = await invokeFromPage(driver, "check_for_update", {
          currentVersion: "0.2.10",
          manifestUrl: `${server.origin}/manifest.json`,
        });
        assert.equal(answer.ok?.version, "0.3.0", JSON.stringify(answer));
        assert.equal(
          (await driver.findElements(banner)).length,
          0,
          "the dismissed version was offered again",
        );
      },
      folders,
    );
    assert.equal(server.count("/setup.run"), 0);
  } finally {
    await server.stop();
    folders.remove();
  }
});

test("«Обновить сейчас» saves the waiting edit, runs the verified installer with /S and restarts the program", async () => {
  const records = fs.mkdtempSync(path.join(os.tmpdir(), "vellumark-update-records-"));
  const file = (name) => path.join(records, name);
  // The stub installer: its arguments, and whether the program it replaces was still running.
  const installer = Buffer.from(
    [
      "#!/bin/sh",
      `d='${records}'`,
      'old=$(cat "$d/program-pid")',
      // One read of its state: a zombie reaped between two looks has no status file left, and
      // that must not count as running.
      'state=$(grep "^State:" /proc/$old/status 2>/dev/null)',
      'case "$state" in "" | *Z* | *X*) echo ended ;; *) echo running ;; esac > "$d/old-program"',
      `'${process.execPath}' -e 'console.log(JSON.stringify(process.argv.slice(1)))' -- "$@" > "$d/installer-args"`,
      "",
    ].join("\n"),
  );
  // The program under a wrapper that keeps its process id and exit code.
  const wrapper = file("vellumark-wrapper");
  fs.writeFileSync(
    wrapper,
    [
      "#!/bin/sh",
      `'${binary}' "$@" 2> '${file("stderr")}' &`,
      `echo $! > '${file("program-pid")}'`,
      "wait $!",
      `echo $? > '${file("exit-code")}'`,
      "",
    ].join("\n"),
    { mode: 0o755 },
  );
  const server = await startUpdateServer({ version: "0.3.0", installer });
  const folders = foldersFor(server);
  const name = "Обновлёнов Пётр Ильич";
  let restartedPid = null;
  const session = await startSession(folders, { binary: wrapper });
  try {
    const { driver } = session;
    await waitForPage(driver);
    // The banner first: showing up above the board, it moves «Новый клиент» down, and a click
    // aimed at that button as the banner appears lands on the banner's own buttons.
    await driver.wait(
      async () => (await driver.findElements(banner)).length > 0,
      20_000,
      "no update banner",
    );
    await createClientWaitingForAutosave(driver, name);
    const stored = await invokeFromPage(driver, "list_clients", {});
    assert.deepEqual(stored, { ok: [] }, "the card was saved before the update");
    await screenshot(driver, "update-before-install");
    const oldPid = Number(fs.readFileSync(file("program-pid"), "utf8"));

    await driver.findElement(button("Обновить сейчас")).click();
    await until(() => readIfThere(file("exit-code")) !== "", "the program did not end", 30_000);
    assert.equal(readIfThere(file("exit-code")), "0\n");
    await until(() => readIfThere(file("installer-args")) !== "", "the installer did not run");
    assert.deepEqual(JSON.parse(readIfThere(file("installer-args"))), ["/S"]);
    assert.equal(readIfThere(file("old-program")), "ended\n");

    // The program comes back: a new process of the same executable with its window.
    const id = await findWindow(mainWindowTitle, folders.env, 30_000);
    restartedPid = Number(
      (await execFileAsync("xdotool", ["getwindowpid", id], { env: folders.env })).stdout,
    );
    assert.notEqual(restartedPid, oldPid);
    assert.equal(fs.readlinkSync(`/proc/${restartedPid}/exe`), fs.realpathSync(binary));

    const state = path.join(folders.env.XDG_STATE_HOME, "ru.vellumark.desktop", "updates");
    assert.deepEqual(fs.readdirSync(state), ["vellumark-0.3.0-setup.run"]);
    const names = execFileSync(
      "sqlite3",
      [databaseFile(folders), "SELECT json_extract(profile_json, '$.name') FROM clients"],
      {
        encoding: "utf8",
      },
    );
    assert.equal(names, `${name}\n`, `the program said: ${readIfThere(file("stderr"))}`);

    await closeWindow(id, folders.env);
    await until(() => !running(restartedPid), "the restarted program did not end");
    restartedPid = null;
  } catch (error) {
    // The wrapper keeps the program's output in its own file, where the session's log lacks it.
    if (error instanceof Error) {
      const ended = readIfThere(file("exit-code")).trim();
      error.message +=
        `\n${session.log()}\nThe program's standard error:\n${readIfThere(file("stderr")) || "(nothing)"}` +
        `\nThe program ${ended ? `ended with code ${ended}` : "had not ended"}.`;
    }
    throw error;
  } finally {
    await session.stop().catch(() => {});
    if (restartedPid) {
      try {
        process.kill(restartedPid, "SIGTERM");
      } catch {
        // gone already
      }
    }
    await server.stop();
    folders.remove();
    fs.rmSync(records, { recursive: true, force: true });
  }
});
