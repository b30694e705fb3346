// The settings page in the real window: a backup into a file chosen in the program's own GTK
// dialog, a change, and a restore that reloads the page onto the old data, which stays after two
// seconds and after a restart; a database that cannot be opened replaced from the start screen;
// the printer drop-down over a private CUPS server; and the A4 test page printed from the real
// window through its print dialog on the chosen queue, again and again beside busy processes.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";

import { seedClient, shownValues, storedProfile } from "./card_page.mjs";
import { defaultPrinter, startCupsServer } from "./cups.mjs";
import { withoutDesktopPrograms, withPrivateDesktop } from "./desktop.mjs";
import { chooseFolderInDialog, openInDialog, printInDialog, saveInDialog } from "./dialogs.mjs";
import {
  button,
  css,
  holdToast,
  invokeFromPage,
  reloadPage,
  settledScreenshot,
  toastScreenshot,
  waitForPage,
  waitForText,
} from "./page.mjs";
import {
  boardColumnOf,
  openFromBoard,
  openFromSidebar,
  storeClients,
  waitForNoFolderProgramNotice,
} from "./page_steps.mjs";
import {
  dataFolder,
  databaseFile,
  execFileAsync,
  makeFolders,
  settingsFile,
  makeClientsFolder,
} from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until, waitForLines } from "./waiting.mjs";

/**
 * Restores `copy` through the button `label` and the program's open dialog, answered as a person
 * would; waits until the page has reloaded and says that the database was restored.
 */
async function restoreFrom(driver, env, label, copy) {
  await driver.executeScript("window.__beforeRestore = true;");
  await driver.findElement(button(label)).click();
  await openInDialog(env, copy);
  await until(
    () => driver.executeScript("return window.__beforeRestore === undefined;").catch(() => false),
    "the page did not reload after the restore",
  );
  await waitForPage(driver);
  await waitForText(driver, "База восстановлена");
}

const sqlite = async (file, sql) => (await execFileAsync("sqlite3", [file, sql])).stdout.trim();

const lebedev = "Лебедев Павел Ильич";

test("a backup into a file chosen in the GTK dialog, and a restore from it that reloads the page onto the old data", async () => {
  const folders = makeFolders();
  const copies = path.join(folders.root, "copies");
  fs.mkdirSync(copies);
  const backup = path.join(copies, "before-the-move.db");
  const database = databaseFile(folders);
  try {
    await runScenario(
      "settings-restored",
      async ({ driver }) => {
        await waitForPage(driver);
        await storeClients(driver, [
          {
            id: "c1",
            stage: "documents",
            profile: {
              name: lebedev,
              phone: "+7 (912) 000-11-22",
              object: "квартира",
              updatedTs: Date.now(),
            },
          },
        ]);
        await openFromSidebar(driver, "Настройки", "Локальная база");
        await waitForText(driver, database);
        await waitForText(driver, "Веллумарк 0.2.10 (linux)");

        // The copy: the program's save dialog, answered with a path typed as a person would.
        await driver.findElement(button("Создать резервную копию")).click();
        await saveInDialog(folders.env, backup);
        await waitForText(driver, `Копия: ${backup}`);
        await waitForText(driver, "Резервная копия создана");
        assert.equal(await sqlite(backup, "PRAGMA integrity_check;"), "ok");
        assert.equal(
          await sqlite(backup, "SELECT stage FROM clients WHERE id = 'c1';"),
          "documents",
        );
        await settledScreenshot(driver, "settings-backup");

        // A change on the board, then at once the restore of the copy made before it.
        await openFromSidebar(driver, "Канбан", lebedev);
        await driver
          .findElement(
            css(`article[aria-label="${lebedev}"] button[aria-label="Переместить вперёд"]`),
          )
          .click();
        await until(
          async () => (await boardColumnOf(driver, lebedev)) === "pack_ready",
          "the card did not move",
        );
        await openFromSidebar(driver, "Настройки", "Локальная база");
        // The page reloads itself onto the restored database and says so, naming the copy of the
        // database it replaced.
        await restoreFrom(driver, folders.env, "Выбрать файл копии и восстановить…", backup);
        const safety = fs
          .readdirSync(path.dirname(database))
          .filter((f) => /^vellumark-pre-restore-\d+\.db$/.test(f));
        assert.equal(safety.length, 1, "the live database was kept aside before the restore");
        await waitForText(driver, `Прежняя база сохранена рядом: «${safety[0]}».`);
        await toastScreenshot(driver, "settings-after-restore");
        await openFromSidebar(driver, "Канбан", lebedev);
        assert.equal(await boardColumnOf(driver, lebedev), "documents");
        // Nothing of the page before the reload arrives later over the restored data. The core
        // answers the page's stored-data commands one after another in the order they came, so
        // once this one is answered, whatever that page sent has been handled.
        const clients = await invokeFromPage(driver, "list_clients", {});
        assert.equal(await boardColumnOf(driver, lebedev), "documents");
        assert.deepEqual(
          clients.ok.map((c) => [c.id, c.stage]),
          [["c1", "documents"]],
        );
        assert.equal(
          await sqlite(
            path.join(path.dirname(database), safety[0]),
            "SELECT stage FROM clients WHERE id = 'c1';",
          ),
          "pack_ready",
        );
      },
      folders,
    );
    await runScenario(
      "settings-restored-after-restart",
      async ({ driver }) => {
        await waitForPage(driver);
        await until(
          async () => (await boardColumnOf(driver, lebedev)) !== null,
          "the board did not show the client",
        );
        assert.equal(await boardColumnOf(driver, lebedev), "documents");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("a card edited and still waiting for its save when a restore starts: the edit is written first, and the restored base holds the backup's value", async () => {
  const folders = makeFolders();
  const copies = path.join(folders.root, "copies");
  fs.mkdirSync(copies);
  const backup = path.join(copies, "before-the-edit.db");
  const dataDir = dataFolder(folders);
  const placeIn = (file) =>
    sqlite(
      file,
      "SELECT json_extract(profile_json, '$.values.birth_place') FROM clients WHERE id = 'c1';",
    );
  try {
    await runScenario(
      "settings-restore-after-edit",
      async ({ driver }) => {
        await waitForPage(driver);
        await seedClient(driver, "c1", {
          name: lebedev,
          values: { birth_place: "г. Тверь" },
        });
        const copy = await invokeFromPage(driver, "backup_database", {
          targetToken: null,
        });
        assert.ok(copy.ok, copy.err);
        fs.copyFileSync(copy.ok, backup);

        // From now on a changed card waits in the save queue until something sends it: the edit
        // is still waiting when the restore starts.
        await driver.executeScript("window.__VELLUMARK_TEST__.holdAutosave();");
        await openFromBoard(driver, lebedev);
        const place = await driver.findElement(css('[data-field="birth_place"] input'));
        await place.clear();
        await place.sendKeys("г. Псков");
        assert.deepEqual(await shownValues(driver, ["birth_place"]), {
          birth_place: "г. Псков",
        });
        assert.equal((await storedProfile(driver, lebedev)).values.birth_place, "г. Тверь");

        await openFromSidebar(driver, "Настройки", "Локальная база");
        await restoreFrom(driver, folders.env, "Выбрать файл копии и восстановить…", backup);

        // The core answers the page's commands in the order they came, so once this one is
        // answered nothing the page before the reload sent is still to come.
        assert.equal((await storedProfile(driver, lebedev)).values.birth_place, "г. Тверь");
        await openFromSidebar(driver, "Канбан", lebedev);
        await openFromBoard(driver, lebedev);
        assert.deepEqual(await shownValues(driver, ["birth_place"]), {
          birth_place: "г. Тверь",
        });
        await settledScreenshot(driver, "settings-restore-after-edit-card");
        // The edit was written before the restore: the safety copy holds it.
        const safety = fs
          .readdirSync(dataDir)
          .filter((f) => /^vellumark-pre-restore-\d+\.db$/.test(f));
        assert.equal(safety.length, 1, fs.readdirSync(dataDir).join(", "));
        assert.equal(await placeIn(path.join(dataDir, safety[0])), "г. Псков");
      },
      folders,
    );
    // After the program's end, the base on disk holds the backup's value.
    assert.equal(await placeIn(path.join(dataDir, "vellumark.db")), "г. Тверь");
  } finally {
    folders.remove();
  }
});

// A sound disk never fails the check that follows the restore's rename (the copy passed the same
// check just before), so the core's answer to such a restore is planted where the page keeps it
// over the reload, and the page is reloaded: this shows how the page tells it.
test("after a restore whose copy replaced the base but failed the check after that, the reloaded page tells what the core said: on the settings page, and on the start screen when the base does not open", async () => {
  const folders = makeFolders();
  const database = databaseFile(folders);
  const answer =
    "база заменена выбранной копией, но проверка после замены не прошла: диск не смог прочитать " +
    "или записать базу данных — проверьте диск и повторите. Прежняя база сохранена рядом: " +
    "«vellumark-pre-restore-1765000000.db».";
  const plantAnswerAndReload = async (driver) => {
    await driver.executeScript(
      "sessionStorage.setItem('vellumark-restore-unchecked', arguments[0]);",
      answer,
    );
    await reloadPage(driver);
  };
  try {
    await runScenario(
      "settings-restore-unchecked",
      async ({ driver }) => {
        await waitForPage(driver);
        await openFromSidebar(driver, "Настройки", "Локальная база");
        // The section takes the answer once, when it first shows, and its database path follows
        // from the same step: planted before that, the answer would be told on this page, before
        // the reload.
        await waitForText(driver, database);
        await plantAnswerAndReload(driver);
        await waitForText(driver, "Восстановление завершилось с ошибкой");
        await waitForText(driver, answer);
        await toastScreenshot(driver, "settings-restore-unchecked");
      },
      folders,
    );
    fs.writeFileSync(database, "повреждённый файл базы\n".repeat(300));
    for (const companion of ["-wal", "-shm"]) fs.rmSync(database + companion, { force: true });
    await runScenario(
      "start-restore-unchecked",
      async ({ driver }) => {
        await waitForPage(driver);
        await waitForText(driver, "Не удалось открыть базу данных");
        await plantAnswerAndReload(driver);
        await waitForText(driver, `Восстановление завершилось с ошибкой: ${answer}`);
        await settledScreenshot(driver, "start-restore-unchecked");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

/** Asks for a restore of `copy` through the settings page's dialog; the page stays. */
async function chooseCopyToRestore(driver, env, copy) {
  await driver.executeScript("window.__beforeRestore = true;");
  await driver.findElement(button("Выбрать файл копии и восстановить…")).click();
  await openInDialog(env, copy);
}

test("a failed restore says why and leaves the live database as it was: a file that is no database, and a doctored copy of the program's own backup", async () => {
  const folders = makeFolders();
  const notADatabase = path.join(folders.root, "notes.db");
  fs.writeFileSync(notADatabase, "это не база данных, а заметки брокера\n".repeat(200));
  const doctored = path.join(folders.root, "doctored.db");
  try {
    await runScenario(
      "settings-restore-refused",
      async ({ driver }) => {
        await waitForPage(driver);
        const stored = await invokeFromPage(driver, "upsert_client", {
          input: { id: "c1", stage: "deal", profile: { name: lebedev } },
        });
        assert.ok(stored.ok, stored.err);
        await openFromSidebar(driver, "Настройки", "Локальная база");
        await chooseCopyToRestore(driver, folders.env, notADatabase);
        await waitForText(driver, "Восстановление не удалось");
        await waitForText(
          driver,
          "проверка базы не выполнена: файл не является базой данных или повреждён",
        );
        await settledScreenshot(driver, "settings-restore-refused-not-a-database");
        const stays = async () => {
          assert.equal(
            await driver.executeScript("return window.__beforeRestore;"),
            true,
            "the page reloaded",
          );
          const clients = await invokeFromPage(driver, "list_clients", {});
          assert.deepEqual(
            clients.ok.map((c) => [c.id, c.stage]),
            [["c1", "deal"]],
          );
        };
        await stays();

        // The program's own backup with a trigger named like its table "persons", listed before
        // that table, which would delete every other client at the next card save.
        const copy = await invokeFromPage(driver, "backup_database", {
          targetToken: null,
        });
        assert.ok(copy.ok, copy.err);
        fs.copyFileSync(copy.ok, doctored);
        await sqlite(
          doctored,
          `CREATE TRIGGER persons AFTER UPDATE ON clients BEGIN DELETE FROM clients WHERE id <> NEW.id; END;
           PRAGMA writable_schema = ON;
           CREATE TEMP TABLE listed AS SELECT * FROM sqlite_schema ORDER BY rowid;
           DELETE FROM sqlite_schema;
           INSERT INTO sqlite_schema SELECT * FROM listed WHERE type = 'table' AND name = 'clients';
           INSERT INTO sqlite_schema SELECT * FROM listed WHERE type = 'trigger';
           INSERT INTO sqlite_schema SELECT * FROM listed
             WHERE type <> 'trigger' AND NOT (type = 'table' AND name = 'clients') ORDER BY rowid;`,
        );
        assert.equal(await sqlite(doctored, "PRAGMA integrity_check"), "ok");
        await chooseCopyToRestore(driver, folders.env, doctored);
        await waitForText(driver, "это не резервная копия Веллумарка: лишний триггер «persons»");
        await settledScreenshot(driver, "settings-restore-refused-trigger");
        await stays();
        const enabled = await driver
          .findElement(button("Выбрать файл копии и восстановить…"))
          .isEnabled();
        assert.equal(enabled, true);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("a database that cannot be opened is replaced from the start screen by a backup chosen in the GTK dialog, and kept aside as it was", async () => {
  const folders = makeFolders();
  const dataDir = dataFolder(folders);
  const database = databaseFile(folders);
  const backup = path.join(folders.root, "copies", "yesterday.db");
  fs.mkdirSync(path.dirname(backup));
  const damaged = Buffer.from("повреждённый файл базы\n".repeat(300));
  try {
    // The broker's client and a backup of the database, made by the program itself.
    await runScenario(
      "start-restore-before-damage",
      async ({ driver }) => {
        await waitForPage(driver);
        const stored = await invokeFromPage(driver, "upsert_client", {
          input: {
            id: "c1",
            stage: "documents",
            profile: { name: lebedev, updatedTs: Date.now() },
          },
        });
        assert.ok(stored.ok, stored.err);
        const copy = await invokeFromPage(driver, "backup_database", {
          targetToken: null,
        });
        assert.ok(copy.ok, copy.err);
        fs.copyFileSync(copy.ok, backup);
      },
      folders,
    );
    // The database file is damaged while the program is not running.
    fs.writeFileSync(database, damaged);
    for (const companion of ["-wal", "-shm"]) fs.rmSync(database + companion, { force: true });

    await runScenario(
      "start-restore-restored",
      async ({ driver }) => {
        await waitForPage(driver);
        await waitForText(driver, "Не удалось открыть базу данных");
        await waitForText(driver, "файл не является базой данных или повреждён");
        await settledScreenshot(driver, "start-restore-offered");
        // The page reloads onto the settings page, which shows the restored database.
        await restoreFrom(driver, folders.env, "Восстановить из резервной копии…", backup);
        // The damaged file was kept aside exactly as it was, and the notice names it.
        const aside = fs
          .readdirSync(dataDir)
          .filter((name) => /^vellumark-damaged-\d+\.db$/.test(name));
        assert.equal(aside.length, 1, fs.readdirSync(dataDir).join(", "));
        assert.deepEqual(fs.readFileSync(path.join(dataDir, aside[0])), damaged);
        await waitForText(
          driver,
          `Прежняя, повреждённая база сохранена рядом как была: «${aside[0]}».`,
        );
        await toastScreenshot(driver, "start-restore-settings");
        await waitForText(driver, database);
        assert.equal(await driver.executeScript("return location.hash;"), "#/settings");
        await openFromSidebar(driver, "Канбан", lebedev);
        assert.equal(await boardColumnOf(driver, lebedev), "documents");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

/**
 * Starts `count` processes that keep one processor each busy, as other builds on the machine do.
 * Returns stop(), which ends exactly these processes.
 */
function startBusyProcesses(count) {
  const children = Array.from({ length: count }, () =>
    spawn(process.execPath, ["-e", "for (;;) {}"], { stdio: "ignore" }),
  );
  return {
    stop: () => {
      for (const child of children) if (child.exitCode === null) child.kill("SIGKILL");
    },
  };
}

test("the printer drop-down lists the print server's queues, and every A4 test page prints on the chosen one beside eight busy processes", async () => {
  const cups = await startCupsServer();
  const folders = makeFolders();
  Object.assign(folders.env, cups.env);
  const userDefault = () => defaultPrinter(folders.env);
  const jobs = () => cups.jobs();
  const busy = startBusyProcesses(8);
  try {
    const before = await userDefault();
    assert.equal(before, "system default destination: Office_Laser");
    await runScenario(
      "settings-printers",
      async ({ driver }) => {
        await waitForPage(driver);
        await openFromSidebar(driver, "Настройки", "Принтер для печати из «Веллумарка»");
        const select = css("#app-printer");
        const options = () =>
          driver.executeScript(
            "return [...document.querySelectorAll('#app-printer option')].map((o) => [o.value, o.textContent]);",
          );
        await until(async () => (await options()).length === 2, "the printers did not show");
        // In the print server's order, which the page keeps.
        assert.deepEqual((await options()).sort(), [
          ["Archive_PDF", "Archive_PDF"],
          ["Office_Laser", "Office_Laser (по умолчанию)"],
        ]);
        assert.equal(await driver.findElement(select).getAttribute("value"), "Office_Laser");
        await waitForText(driver, "готов");
        await driver.findElement(css('#app-printer option[value="Archive_PDF"]')).click();
        await waitForText(driver, "Принтер для «Веллумарка» сохранён");
        assert.equal(
          JSON.parse(fs.readFileSync(settingsFile(folders), "utf8")).printer,
          "Archive_PDF",
        );
        await settledScreenshot(driver, "settings-page");
        // Choosing the printer switched nothing.
        assert.equal(await userDefault(), before);

        // The window's print dialog opens with the chosen queue selected, and the previous
        // default comes back only once the job has reached it, however slow the machine.
        for (let round = 1; round <= 3; round++) {
          await driver.findElement(button("Напечатать пробную страницу (A4)")).click();
          await printInDialog(folders.env);
          await until(
            () => jobs().length === round,
            `print ${round} did not arrive (jobs: ${jobs().join(", ") || "none"})`,
            60_000,
          );
          assert.deepEqual(
            jobs(),
            Array.from({ length: round }, (_, i) => `Archive_PDF-${i + 1}`),
            `a print went to another queue; the user's default is now: ${await userDefault()}`,
          );
          await until(
            async () => (await userDefault()) === before,
            "the default printer was not restored",
            30_000,
          );
        }
      },
      folders,
    );
    const job = path.join(cups.capture, "Archive_PDF-1");
    await until(() => fs.statSync(job).size > 0, "the first job is empty");
    assert.equal(fs.readFileSync(job).subarray(0, 5).toString(), "%PDF-");
    const info = (await execFileAsync("pdfinfo", [job])).stdout;
    assert.match(info, /Pages:\s+1\n/);
    const [, width, height] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
    assert.deepEqual([Math.round(width), Math.round(height)], [595, 842]);
    const text = (await execFileAsync("pdftotext", [job, "-"])).stdout.replace(/\s+/g, " ");
    assert.match(text, /ВЕЛЛУМАРК — ПРОБНАЯ СТРАНИЦА A4/);
    assert.match(text, /100 мм/);
  } finally {
    busy.stop();
    await cups.stop();
    folders.remove();
  }
});

test("the clients folder: the placeholder opens nothing, a folder chosen in the GTK dialog opens in the file manager, and the dialog opens there next time", async () => {
  await withPrivateDesktop(async (folders, calls) => {
    const clients = path.join(folders.root, "clients");
    fs.mkdirSync(clients);
    await runScenario(
      "settings-clients-folder",
      async ({ driver }) => {
        await waitForPage(driver);
        await openFromSidebar(driver, "Настройки", "Папка клиентов");
        const openButton = {
          xpath: "//section[@aria-label='Папка клиентов']//button[normalize-space()='Открыть']",
        };
        await driver.findElement(openButton).click();
        await waitForText(
          driver,
          "Путь должен существовать на этом компьютере — нажмите «Выбрать» и укажите папку.",
        );
        assert.equal(fs.existsSync(calls), false, "the placeholder reached the file manager");

        // The dialog opens in the home folder, where a typed folder is taken into at Return and
        // chosen by "Выбрать" (Alt+В).
        await driver.findElement(button("Выбрать")).click();
        await chooseFolderInDialog(folders.env, clients);
        await waitForText(driver, "Папка клиентов сохранена");
        assert.equal(
          await driver.executeScript(
            "return document.querySelector('[data-testid=clients-folder]').textContent;",
          ),
          clients,
        );
        await driver.findElement(openButton).click();
        assert.equal(await waitForLines(calls), `ShowFolders ${pathToFileURL(clients).href}\n`);
        await settledScreenshot(driver, "settings-clients-folder-chosen");

        // The next time it opens in the chosen folder, which "Выбрать" takes at once.
        const settings = settingsFile(folders);
        const written = fs.statSync(settings).mtimeMs;
        await driver.findElement(button("Выбрать")).click();
        await chooseFolderInDialog(folders.env);
        await until(
          () => fs.statSync(settings).mtimeMs > written,
          "the folder chosen at once was not stored",
        );
        assert.equal(JSON.parse(fs.readFileSync(settings, "utf8")).clients_folder, clients);
      },
      folders,
    );
  });
});

test("without a program for folders, a printer or a check of the library, the settings page names each cause", async () => {
  const folders = withoutDesktopPrograms(makeFolders());
  const clients = makeClientsFolder(folders);
  // A print server that is not there.
  folders.env.CUPS_SERVER = "127.0.0.1:9";
  try {
    await runScenario(
      "settings-failures",
      async ({ driver, log }) => {
        await waitForPage(driver);
        await openFromSidebar(driver, "Настройки", "Папка клиентов");
        await waitForText(driver, clients);
        await driver
          .findElement({
            xpath: "//section[@aria-label='Папка клиентов']//button[normalize-space()='Открыть']",
          })
          .click();
        await waitForNoFolderProgramNotice(driver);
        // The notice stays for the picture taken once the printers and the library have answered.
        await holdToast(driver);
        await until(
          () =>
            driver
              .executeScript(
                "return document.querySelector('[data-testid=print-dialog-badge]').textContent;",
              )
              .then((t) => t !== "проверяю…"),
          "the printers were not asked for",
        );
        const badge = await driver.executeScript(
          "return document.querySelector('[data-testid=print-dialog-badge]').textContent;",
        );
        assert.equal(badge, "служба печати недоступна");
        // The cause and what to do, in Russian; the socket's own words only in the log.
        await waitForText(
          driver,
          "Не удалось получить список принтеров: служба печати CUPS не отвечает: она не " +
            "установлена или не запущена — установите CUPS (пакет cups) или запустите службу " +
            "печати и откройте страницу снова",
        );
        assert.doesNotMatch(
          await driver.executeScript("return document.body.innerText;"),
          /os error|Bad file descriptor|Connection refused/,
        );
        await until(
          () =>
            /vellumark: list_printers refused: list the printers on the CUPS server 127\.0\.0\.1:9: .+ — the page reads: не удалось получить список принтеров/.test(
              log(),
            ),
          "the log kept no line of the refused printer list",
        );
        // The library was never reached (nothing answers at the program's server here: noServer
        // in program.mjs).
        await waitForText(driver, "проверка не удалась", 40_000);
        await settledScreenshot(driver, "settings-failures");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
