// The interface's frame in the real window: the start gate, the error screen and its retry, a
// base the program cannot vouch for refused at the start, a long check of an earlier release's
// base said on the start screen, the sidebar, and background work that fails without a word.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { findWindow, grabScreen, mainWindowTitle, screenRect, windowGeometry } from "./display.mjs";
import {
  css,
  markPageBeforeReload,
  momentCount,
  present,
  settle,
  settledScreenshot,
  untilMoment,
  waitFor,
  waitForPage,
  waitForReloadedPage,
  waitForText,
} from "./page.mjs";
import { storeClients } from "./page_steps.mjs";
import { databaseFile, execFileAsync, makeFolders, processesOf } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

test("the start shows the board with the sidebar and the program's version", async () => {
  await runScenario("frame-start", async ({ driver }) => {
    await waitForPage(driver);
    await waitFor(driver, "[data-testid=kanban-board]", "the board did not show");
    assert.equal(await present(driver, "[data-testid=loading-screen]"), false);
    await waitForText(driver, "десктоп 0.2.10");
  });
});

test("an unreadable database shows the error screen, and Повторить starts again", async () => {
  const folders = makeFolders();
  const database = databaseFile(folders);
  fs.mkdirSync(path.dirname(database), { recursive: true, mode: 0o700 });
  fs.writeFileSync(
    database,
    "this is not a database file, but it is long enough to be read as one".repeat(20),
  );
  try {
    await runScenario(
      "frame-error-screen",
      async ({ driver }) => {
        await waitForText(driver, "Не удалось открыть базу данных");
        assert.equal(await present(driver, "[data-testid=sidebar]"), false);

        // Repair the database behind the page's back, then ask again from the error screen.
        for (const suffix of ["", "-wal", "-shm"]) fs.rmSync(database + suffix, { force: true });
        const retry = await driver.findElement(css("button"));
        assert.equal(await retry.getText(), "Повторить");
        await markPageBeforeReload(driver);
        await retry.click();
        await waitForReloadedPage(driver);
        await waitFor(
          driver,
          "[data-testid=kanban-board]",
          "the board did not show after the retry",
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

/** Waits until the program of `folders` and its web processes have ended. */
const programEnded = (folders) =>
  until(() => processesOf(folders.env).length === 0, "the program did not end");

/** The program's own base with a client, made by scenario `name`, its log folded in at the end. */
async function baseWithClient(folders, name) {
  await runScenario(
    name,
    async ({ driver }) => {
      await waitForPage(driver);
      await storeClients(driver, [
        { id: "c1", stage: "deal", profile: { name: "Лебедев Павел Ильич" } },
      ]);
    },
    folders,
  );
  await programEnded(folders);
}

test("a base the program cannot vouch for is left as it was found, and the start screen says why and offers the restore", async () => {
  const folders = makeFolders();
  const database = databaseFile(folders);
  const sqlite = (sql) => execFileAsync("sqlite3", [database, sql]);
  // Starts the program over the database as it is now, waits for the start screen to say
  // `refusal`, keeps a screenshot, and checks that the file is byte for byte as it was found.
  const refusedAtStart = async (name, refusal) => {
    const found = fs.readFileSync(database);
    await runScenario(
      name,
      async ({ driver }) => {
        await waitForText(driver, "Не удалось открыть базу данных");
        await waitForText(driver, refusal);
        await waitFor(driver, "[data-testid=start-restore]", "the restore was not offered");
        assert.equal(await present(driver, "[data-testid=sidebar]"), false);
        await settledScreenshot(driver, name);
      },
      folders,
    );
    await programEnded(folders);
    assert.deepEqual(fs.readFileSync(database), found, `${name}: the database changed`);
  };
  try {
    await baseWithClient(folders, "frame-base-before");
    const current = fs.readFileSync(database);

    // As the previous release left it, then a page of its first table broken by a bad disk.
    await sqlite("ALTER TABLE documents DROP COLUMN source_name; PRAGMA user_version = 3;");
    const damaged = fs.readFileSync(database);
    damaged.writeUInt16BE(0xffff, 4096 + 3);
    fs.writeFileSync(database, damaged);
    await refusedAtStart(
      "frame-base-damaged",
      "база повреждена: проверка целостности нашла ошибки в файле — Веллумарк не стал обновлять " +
        "базу до своей версии и оставил файл как был. Восстановите базу из резервной копии: " +
        "повреждённый файл сохранится рядом",
    );

    // This release's base as it was, labelled `version`.
    const relabelled = async (version) => {
      fs.writeFileSync(database, current);
      for (const companion of ["-wal", "-shm"]) fs.rmSync(database + companion, { force: true });
      await sqlite(`PRAGMA user_version = ${version};`);
    };

    // A newer release's base, after the broker went back to this one.
    await relabelled(5);
    await refusedAtStart(
      "frame-base-newer",
      "база создана более новой версией Веллумарка (схема v5, эта программа знает до v4) — " +
        "обновите программу; база оставлена как есть",
    );

    // This release's tables under an earlier release's number: a step would fail halfway.
    await relabelled(2);
    await refusedAtStart(
      "frame-base-mislabelled",
      "в базе записан номер схемы 2, а таблица «documents» в ней от другой версии схемы — " +
        "Веллумарк не стал её открывать и оставил файл как был. Восстановите базу из резервной " +
        "копии: этот файл сохранится рядом",
    );
  } finally {
    folders.remove();
  }
});

/**
 * Slows the program of `env` down while it checks `database` before its schema steps, as a slow
 * disk or a machine busy elsewhere does: from the moment the program holds the file open twice
 * (its own connection and the check's), it runs 2 ms in every 100. `hold(grab)` stops it whole
 * while `grab` runs and tells whether the check was still under way then. `end()` lets it run.
 */
function slowDownCheck(env, database) {
  const file = fs.realpathSync(database);
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const send = (pid, signal) => {
    try {
      process.kill(pid, signal);
    } catch {
      // gone already
    }
  };
  const opened = (pid) => {
    try {
      return fs.readdirSync(`/proc/${pid}/fd`).filter((fd) => {
        try {
          return fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === file;
        } catch {
          return false;
        }
      }).length;
    } catch {
      return 0;
    }
  };
  let ending = false;
  let held = false;
  let pid = null;
  const running = (async () => {
    while (!ending && pid === null) {
      pid = processesOf(env).find((candidate) => opened(candidate) >= 2) ?? null;
      if (pid === null) await sleep(5);
    }
    while (!ending) {
      if (!held) send(pid, "SIGSTOP");
      await sleep(98);
      if (!held) send(pid, "SIGCONT");
      await sleep(2);
    }
    if (pid !== null) send(pid, "SIGCONT");
  })();
  return {
    async hold(grab) {
      assert.notEqual(pid, null, "the check never began");
      held = true;
      send(pid, "SIGSTOP");
      try {
        const checking = opened(pid) >= 2;
        await grab();
        return checking;
      } finally {
        held = false;
        send(pid, "SIGCONT");
      }
    },
    async end() {
      ending = true;
      await running;
    },
  };
}

test("a long check of the previous release's base shows on the start screen, and the base then opens", async () => {
  const folders = makeFolders();
  const database = databaseFile(folders);
  const previous = `${database}.previous`;
  const sqlite = (sql) => execFileAsync("sqlite3", [database, sql]);
  let slowed = null;
  try {
    await baseWithClient(folders, "frame-check-base-before");
    // As the previous release left it, with a long history: its check takes about a second here,
    // and some fifty times that slowed down.
    await sqlite(
      "ALTER TABLE documents DROP COLUMN source_name; PRAGMA user_version = 3; " +
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) " +
        "INSERT INTO audit_events (id, client_id, action, details, created_at) " +
        "SELECT 'audit-' || i, 'c1', 'stage_changed', '{\"stage\":\"deal\"}', '1700000000' FROM n;",
    );
    // The program first starts on a file that is no database, so that the check begins only on
    // Повторить, once the test drives the window: slowed from the program's start, the program
    // could not answer the driver's session in time on a busy machine.
    fs.renameSync(database, previous);
    fs.writeFileSync(
      database,
      "this is not a database file, but it is long enough to be read as one".repeat(20),
    );
    await runScenario(
      "frame-check-base",
      async ({ driver }) => {
        await waitForText(driver, "Не удалось открыть базу данных");
        for (const suffix of ["", "-wal", "-shm"]) fs.rmSync(database + suffix, { force: true });
        fs.renameSync(previous, database);
        slowed = slowDownCheck(folders.env, database);
        const retry = await driver.findElement(css("button"));
        assert.equal(await retry.getText(), "Повторить");
        await markPageBeforeReload(driver);
        await retry.click();
        await waitForReloadedPage(driver, 60_000);
        await waitForText(driver, "Проверяю базу перед обновлением до новой версии…", 60_000);
        await waitForText(driver, "Большая база на медленном диске проверяется несколько минут.");
        const window = await findWindow(mainWindowTitle, folders.env);
        // A moment for the window to draw what the page shows.
        await new Promise((r) => setTimeout(r, 2_000));
        const checking = await slowed.hold(async () =>
          grabScreen(
            folders.env,
            "frame-check-base-checking",
            await windowGeometry(window, folders.env),
          ),
        );
        assert.ok(checking, "the check had ended before the screen was grabbed");
        await slowed.end();
        await waitFor(driver, "[data-testid=kanban-board]", "the board did not show", 60_000);
        assert.equal(await present(driver, "[data-testid=loading-screen]"), false);
        await waitForText(driver, "Лебедев");
      },
      folders,
    );
    await programEnded(folders);
    assert.equal((await sqlite("PRAGMA user_version;")).stdout.trim(), "4");
  } finally {
    await slowed?.end();
    folders.remove();
  }
});

test("the sidebar moves between pages and marks the current one", async () => {
  // The address changes first; the page marks the link when it has drawn the new page, which on
  // a busy machine comes a while later.
  const marked = (driver, title) =>
    waitFor(
      driver,
      `a[title="${title}"][aria-current=page]`,
      `the sidebar did not mark ${title} as the current page`,
    );
  await runScenario("frame-sidebar", async ({ driver }) => {
    await waitForPage(driver);
    await waitFor(driver, "[data-testid=sidebar]", "the sidebar did not show");
    await driver.findElement(css('a[title="Клиенты"]')).click();
    await driver.wait(
      async () => (await driver.getCurrentUrl()).endsWith("#/clients"),
      15_000,
      "no route change",
    );
    await marked(driver, "Клиенты");
    assert.equal(
      await driver.findElement(css('a[title="Канбан"]')).getAttribute("aria-current"),
      null,
    );
    await driver.findElement(css('a[title="Инструкция"]')).click();
    await driver.wait(
      async () => (await driver.getCurrentUrl()).endsWith("#/help"),
      15_000,
      "no route change",
    );
    await marked(driver, "Инструкция");
    assert.equal(
      await driver.findElement(css('a[title="Клиенты"]')).getAttribute("aria-current"),
      null,
    );
  });
});

/** The tooltip windows the X screen shows, as { x, y, width, height } in screen pixels. */
async function shownTooltips(env) {
  const said = (program, args) =>
    execFileAsync(program, args, { env }).then(
      (result) => result.stdout,
      () => "", // a window gone meanwhile
    );
  const tree = await said("xwininfo", ["-root", "-children"]);
  const shown = [];
  for (const [, id] of tree.matchAll(/^ +(0x[\da-f]+) /gm)) {
    if (!(await said("xprop", ["-id", id, "_NET_WM_WINDOW_TYPE"])).includes("_TOOLTIP")) continue;
    const info = await said("xwininfo", ["-id", id]);
    if (!info.includes("IsViewable")) continue;
    const field = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
    shown.push({
      x: field("Absolute upper-left X"),
      y: field("Absolute upper-left Y"),
      width: field("Width"),
      height: field("Height"),
    });
  }
  return shown;
}

const covers = (box, [x, y]) =>
  x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;

test("a sidebar row's tooltip never swallows the click on the next row", async () => {
  await runScenario("frame-sidebar-tooltip", async ({ driver, folders }) => {
    const { env } = folders;
    await waitForPage(driver);
    await waitFor(driver, "[data-testid=kanban-board]", "the board did not show");
    await settle(driver);
    const window = await findWindow(mainWindowTitle, env);
    const rows = await driver.executeScript(
      "return [...document.querySelectorAll('[data-testid=sidebar] nav a')].map((a) => [a.title, a.hash]);",
    );
    assert.equal(rows.length, 6);
    for (let k = 0; k + 1 < rows.length; k++) {
      const [[from], [to, href]] = [rows[k], rows[k + 1]];
      const fromRow = await screenRect(driver, window, env, `nav a[title="${from}"]`);
      const toRow = await screenRect(driver, window, env, `nav a[title="${to}"]`);
      const x = fromRow.x + 60;
      // The pointer enters the row from the sidebar's empty space below the rows (nothing there
      // has a tooltip of its own), as a hand does: after the last click it already rests on this
      // row, and GTK shows no tooltip again until the pointer moves.
      const nav = await screenRect(driver, window, env, "[data-testid=sidebar] nav");
      const enterRow = async () => {
        await execFileAsync(
          "xdotool",
          ["mousemove", "--sync", String(x), String(nav.y + nav.height + 60)],
          { env },
        );
        await execFileAsync(
          "xdotool",
          ["mousemove", "--sync", String(x), String(fromRow.y + fromRow.height / 2)],
          { env },
        );
        return Date.now();
      };
      // GTK asks for the tooltip once, when the pointer has rested; on a busy machine the web
      // view may not know the row's title yet at that moment, and GTK does not ask again until
      // the pointer moves. A hand that sees no tooltip comes back to the row.
      let entered = await enterRow();
      const [tooltip] = await until(async () => {
        const shown = await shownTooltips(env);
        if (shown.length > 0) return shown;
        if (Date.now() - entered > 3_000) entered = await enterRow();
        return false;
      }, `no tooltip showed over the row ${from}`);
      // GTK puts the tooltip right under the row, over the next one: the click below is aimed at
      // the tooltip, or the scenario tests nothing.
      const target = [x, toRow.y + Math.round(toRow.height / 2)];
      assert.ok(
        covers(tooltip, target),
        `the tooltip of ${from} ${JSON.stringify(tooltip)} does not cover the row ${to}`,
      );
      if (k === 0) {
        await grabScreen(env, "frame-sidebar-tooltip-shown", await windowGeometry(window, env));
      }
      // A quick hand: the pointer goes down and clicks before GTK has hidden the tooltip.
      const before = await driver.getCurrentUrl();
      await execFileAsync(
        "xdotool",
        ["mousemove", String(target[0]), String(target[1]), "click", "1"],
        { env },
      );
      await driver
        .wait(async () => (await driver.getCurrentUrl()).endsWith(href), 5_000)
        .catch(() =>
          assert.fail(
            `the click on ${to} under the tooltip of ${from} was lost: the page stayed on ${before}`,
          ),
        );
    }
  });
});

test("failing background work shows no banner and no toast", async () => {
  await runScenario("frame-quiet-background", async ({ driver }) => {
    await waitForPage(driver);
    await waitFor(driver, "[data-testid=kanban-board]", "the board did not show");
    // The program's server does not answer (program.mjs, noServer): the update check and the
    // pack sync fail, at the start and again when the network comes back.
    const answered = async (command) => momentCount(driver, `answered:${command}`);
    await until(
      async () =>
        (await answered("check_for_update")) >= 1 && (await answered("sync_bankpacks")) >= 1,
      "the start's update check and pack sync did not end",
    );
    await driver.executeScript("window.dispatchEvent(new Event('online'));");
    await untilMoment(driver, "answered:check_for_update", 2);
    await untilMoment(driver, "answered:sync_bankpacks", 2);
    for (const selector of [
      "[data-testid=update-banner]",
      "[data-testid=pack-notice-banner]",
      "[data-sonner-toast]",
    ]) {
      assert.equal(await present(driver, selector), false, selector);
    }
  });
});
