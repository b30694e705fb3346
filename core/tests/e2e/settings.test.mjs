// The settings page in the real window: a backup into a file chosen in the program's own GTK
// dialog, a change, and a restore that reloads the page onto the old data, which stays after two
// seconds and after a restart; the printer drop-down over a private CUPS server; and the A4 test
// page printed from the real window through WebKit's print dialog on the chosen queue.
//
// WebKit ignores window.print in a window driven by WebDriver, so the print runs in the program
// started on its own and driven like a person with the pointer: the first scenario part, under
// WebDriver, stores the printer and measures where the sidebar link and the button are.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";

import { startCupsServer } from "./cups.mjs";
import { withPrivateDesktop } from "./desktop.mjs";
import {
  answerDialog,
  button,
  clickInWindow,
  css,
  execFileAsync,
  findWindow,
  invokeFromPage,
  makeFolders,
  reloadPage,
  runScenario,
  settledScreenshot,
  startProgram,
  until,
  waitForFile,
  waitForPage,
  waitForText,
} from "./harness.mjs";

/** Follows a sidebar link and waits for a text of its page. */
async function openFromSidebar(driver, title, text) {
  await until(
    async () => (await driver.findElements(css(`a[title="${title}"]`))).length > 0,
    "no sidebar",
  );
  await driver.findElement(css(`a[title="${title}"]`)).click();
  await waitForText(driver, text);
}

/** The column a client's card stands in on the board. */
const columnOf = (driver, name) =>
  driver.executeScript(
    `return document.querySelector('article[aria-label="' + arguments[0] + '"]')?.closest("[data-stage]")?.dataset.stage ?? null;`,
    name,
  );

const sqlite = async (file, sql) => (await execFileAsync("sqlite3", [file, sql])).stdout.trim();

const lebedev = "Лебедев Павел Ильич";

test("a backup into a file chosen in the GTK dialog, and a restore from it that reloads the page onto the old data", async () => {
  const folders = makeFolders();
  const copies = path.join(folders.root, "copies");
  fs.mkdirSync(copies);
  const backup = path.join(copies, "before-the-move.db");
  const database = path.join(folders.env.XDG_DATA_HOME, "ru.vellumark.desktop", "vellumark.db");
  try {
    await runScenario(
      "settings-restored",
      async ({ driver }) => {
        await waitForPage(driver);
        const stored = await invokeFromPage(driver, "upsert_client", {
          input: {
            id: "c1",
            stage: "documents",
            profile: {
              name: lebedev,
              phone: "+7 (912) 000-11-22",
              object: "квартира",
              updatedTs: Date.now(),
            },
          },
        });
        assert.ok(stored.ok, stored.err);
        await reloadPage(driver);
        await openFromSidebar(driver, "Настройки", "Локальная база");
        await waitForText(driver, database);
        await waitForText(driver, "Веллумарк 0.2.10 (linux)");

        // The copy: the program's save dialog, answered with a path typed as a person would.
        await driver.findElement(button("Создать резервную копию")).click();
        await answerDialog("Сохранить как", folders.env, [
          { key: "ctrl+a" },
          { text: backup },
          { key: "Return" },
        ]);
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
          async () => (await columnOf(driver, lebedev)) === "pack_ready",
          "the card did not move",
        );
        await openFromSidebar(driver, "Настройки", "Локальная база");
        await driver.executeScript("window.__beforeRestore = true;");
        await driver.findElement(button("Выбрать файл копии и восстановить…")).click();
        await answerDialog("Открыть", folders.env, [
          { key: "ctrl+l" },
          { text: backup },
          { key: "Return" },
        ]);

        // The page reloads itself onto the restored database and says so.
        await until(
          () =>
            driver.executeScript("return window.__beforeRestore === undefined;").catch(() => false),
          "the page did not reload after the restore",
        );
        await waitForPage(driver);
        await waitForText(driver, "База восстановлена");
        await settledScreenshot(driver, "settings-after-restore");
        await openFromSidebar(driver, "Канбан", lebedev);
        assert.equal(await columnOf(driver, lebedev), "documents");
        // Nothing of the page before the reload arrives later over the restored data.
        await new Promise((r) => setTimeout(r, 2000));
        assert.equal(await columnOf(driver, lebedev), "documents");
        const clients = await invokeFromPage(driver, "list_clients", {});
        assert.deepEqual(
          clients.ok.map((c) => [c.id, c.stage]),
          [["c1", "documents"]],
        );
        const safety = fs
          .readdirSync(path.dirname(database))
          .filter((f) => /^vellumark-pre-restore-\d+\.db$/.test(f));
        assert.equal(safety.length, 1, "the live database was kept aside before the restore");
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
          async () => (await columnOf(driver, lebedev)) !== null,
          "the board did not show the client",
        );
        assert.equal(await columnOf(driver, lebedev), "documents");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("a failed restore says why and leaves the live database as it was", async () => {
  const folders = makeFolders();
  const notADatabase = path.join(folders.root, "notes.db");
  fs.writeFileSync(notADatabase, "это не база данных, а заметки брокера\n".repeat(200));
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
        await driver.executeScript("window.__beforeRestore = true;");
        await driver.findElement(button("Выбрать файл копии и восстановить…")).click();
        await answerDialog("Открыть", folders.env, [
          { key: "ctrl+l" },
          { text: notADatabase },
          { key: "Return" },
        ]);
        await waitForText(driver, "Восстановление не удалось");
        await waitForText(driver, "проверка базы не выполнена: file is not a database");
        await settledScreenshot(driver, "settings-restore-refused");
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

test("the printer drop-down lists the print server's queues, and the A4 test page prints on the chosen one", async () => {
  const cups = await startCupsServer();
  const folders = makeFolders();
  Object.assign(folders.env, cups.env);
  const userDefault = async () =>
    (await execFileAsync("lpstat", ["-d"], { env: folders.env })).stdout.trim();
  let places;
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
        await driver.findElement(css('#app-printer option[value="Archive_PDF"]')).click();
        await waitForText(driver, "Принтер для «Веллумарка» сохранён");
        const settings = path.join(
          folders.env.XDG_DATA_HOME,
          "ru.vellumark.desktop",
          "settings.json",
        );
        assert.equal(JSON.parse(fs.readFileSync(settings, "utf8")).printer, "Archive_PDF");
        await settledScreenshot(driver, "settings-page");
        places = await driver.executeScript(
          `const centre = (el) => { const r = el.getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) }; };
           return {
             link: centre(document.querySelector('a[title="Настройки"]')),
             testPage: centre([...document.querySelectorAll("button")].find((b) => b.textContent.includes("Напечатать пробную страницу"))),
           };`,
        );
      },
      folders,
    );
    // Choosing the printer switched nothing.
    assert.equal(await userDefault(), before);

    // The program on its own, driven by the pointer: the settings page, then the test page.
    const program = startProgram(folders.env);
    try {
      const window = await findWindow("Веллумарк", folders.env);
      // The page has no way to say it is ready: click again only while no dialog has come.
      await new Promise((r) => setTimeout(r, 3000));
      await until(
        async () => {
          await clickInWindow(window, places.link, folders.env);
          await new Promise((r) => setTimeout(r, 1000));
          await clickInWindow(window, places.testPage, folders.env);
          return findWindow("Print", folders.env, 10_000).then(
            () => true,
            () => false,
          );
        },
        "the print dialog did not open from the test page button",
        60_000,
      );
      // The dialog opens on the chosen printer: Return prints there, once the dialog has had the
      // time to hear of every printer of the server.
      await answerDialog("Print", folders.env, [{ key: "Return" }], 4000);
      const job = path.join(cups.capture, "Archive_PDF-1");
      await until(
        () => fs.existsSync(job) && fs.statSync(job).size > 0,
        `no job arrived on Archive_PDF (jobs: ${fs.readdirSync(cups.capture).join(", ") || "none"})`,
        30_000,
      ).catch(async (error) => {
        error.message += `; jobs now: ${fs.readdirSync(cups.capture).join(", ") || "none"}; ${await userDefault()}`;
        throw error;
      });
      await new Promise((r) => setTimeout(r, 500));
      assert.equal(fs.readFileSync(job).subarray(0, 5).toString(), "%PDF-");
      const info = (await execFileAsync("pdfinfo", [job])).stdout;
      assert.match(info, /Pages:\s+1\n/);
      const [, width, height] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
      assert.deepEqual([Math.round(width), Math.round(height)], [595, 842]);
      const text = (await execFileAsync("pdftotext", [job, "-"])).stdout.replace(/\s+/g, " ");
      assert.match(text, /ВЕЛЛУМАРК — ПРОБНАЯ СТРАНИЦА A4/);
      assert.match(text, /100 мм/);
      assert.deepEqual(fs.readdirSync(cups.capture), ["Archive_PDF-1"]);
      // The user's default printer is the same after the print as before it.
      await until(
        async () => (await userDefault()) === before,
        "the default printer was not restored",
      );
    } finally {
      program.child.kill("SIGTERM");
      await program.exited;
    }
  } finally {
    await cups.stop();
    folders.remove();
  }
});

test("the clients folder: the placeholder opens nothing, a folder chosen in the GTK dialog opens in the file manager", async () => {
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

        await driver.findElement(button("Выбрать")).click();
        // The dialog opens on its recent files, where a typed folder cannot be chosen: Alt+Home
        // leaves them, Return takes the dialog into the typed folder, "Выбрать" (Alt+В) chooses it.
        await answerDialog("Выбор папки", folders.env, [
          { key: "alt+Home" },
          { key: "ctrl+l" },
          { text: clients },
          { key: "Return" },
          { key: "alt+Cyrillic_ve" },
        ]);
        await waitForText(driver, "Папка клиентов сохранена");
        assert.equal(
          await driver.executeScript(
            "return document.querySelector('[data-testid=clients-folder]').textContent;",
          ),
          clients,
        );
        await driver.findElement(openButton).click();
        assert.equal(await waitForFile(calls), `ShowFolders ${pathToFileURL(clients).href}\n`);
        await settledScreenshot(driver, "settings-clients-folder-chosen");
      },
      folders,
    );
  });
});
