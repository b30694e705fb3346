// Documents reaching a client card in the real window: a passport scan found in the client's
// folder when the card opens, recognised by the real Tesseract, its numbers filled into the card
// while the broker types elsewhere; a client folder renamed behind the program's back, which the
// card names in Russian; files dragged onto the window from a drag source, imported into the card
// they were dropped on and into no other.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  allowRecognitionTime,
  clickReadFolder,
  createClientWithFolder,
  documentRows,
  seedInput,
  shownValues,
  storedProfile,
  untilFolderScanned,
} from "./card_page.mjs";
import { dragThrough, intoThePage, noteDragEvents, startDragSource } from "./drags.mjs";
import { renderScan } from "./fixtures.mjs";
import { css, screenshot, toastScreenshot, waitFor, waitForPage, waitForText } from "./page.mjs";
import { backToBoard, openFromBoard, storeClients } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const recognised = {
  passport_series: "45 09 123456",
  passport_code: "770-093",
  passport_issue_date: "15.03.2012",
  inn: "500100732259",
  snils: "112-233-445 95",
};

test("a passport scan in the client's folder fills the card as it opens, and the broker's typing stays", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const name = "Иванов Иван Иванович";
  try {
    await runScenario(
      "card-import-passport",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        await waitForPage(driver);
        // The client's folder is made with the card; a scan is put there from outside the program.
        const folder = await createClientWithFolder(driver, clientsRoot, name, "Иванов И.И");
        await renderScan("passport-png", path.join(folder, "Паспорт скан.png"));

        await openFromBoard(driver, name);
        // Typed while the folder is looked through and the scan recognised.
        await driver.findElement(css('[data-field="birth_place"] input')).sendKeys("г. Тверь");
        await driver.wait(
          async () =>
            JSON.stringify(await documentRows(driver)) ===
            JSON.stringify([["Паспорт скан.png", "ok"]]),
          90_000,
          "the scan was not imported and recognised",
        );
        await driver.wait(
          async () => (await shownValues(driver, ["inn"])).inn === recognised.inn,
          20_000,
          "the recognised values were not filled in",
        );
        assert.deepEqual(await shownValues(driver, [...Object.keys(recognised), "birth_place"]), {
          ...recognised,
          birth_place: "г. Тверь",
        });
        const history = await driver.findElement(css("[data-testid=card-history]")).getText();
        assert.match(history, /Импортирован «Паспорт скан\.png» — Распознано/);
        assert.match(history, /Авто-подстановка полей: 5/);
        await driver.wait(
          async () => (await storedProfile(driver, name))?.values?.inn === recognised.inn,
          20_000,
          "the filled card was not saved",
        );
      },
      folders,
    );

    await runScenario(
      "card-import-after-restart",
      async ({ driver }) => {
        await waitForPage(driver);
        await openFromBoard(driver, name);
        assert.deepEqual(await shownValues(driver, [...Object.keys(recognised), "birth_place"]), {
          ...recognised,
          birth_place: "г. Тверь",
        });
        assert.deepEqual(await documentRows(driver), [["Паспорт скан.png", "ok"]]);
        // The folder holds nothing new now: looking again imports nothing.
        await untilFolderScanned(driver);
        assert.deepEqual(await documentRows(driver), [["Паспорт скан.png", "ok"]]);
        assert.equal((await storedProfile(driver, name)).docs.length, 1);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("a client folder renamed behind the program's back: the card says so in Russian and the log keeps the system's words, not her name", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const name = "Петрова Анна Сергеевна";
  try {
    await runScenario(
      "card-folder-renamed",
      async ({ driver, log }) => {
        await waitForPage(driver);
        const folder = await createClientWithFolder(driver, clientsRoot, name, "Петрова А.С");
        // The broker renames the folder in the file manager; the card still knows the old name.
        fs.renameSync(folder, path.join(clientsRoot, "Петрова Анна"));
        await openFromBoard(driver, name);
        await clickReadFolder(driver, "the folder could not be read again", { ms: 30_000 });
        // The notice's text, once it is whole: the toast fades in, and a fading element reads
        // empty to the driver.
        const notice = await until(
          () =>
            driver.executeScript(`
              for (const toast of document.querySelectorAll("[data-sonner-toast]")) {
                if (toast.textContent.includes("Не удалось прочитать папку")) return toast.textContent;
              }
              return "";`),
          "no notice that the folder could not be read",
        );
        assert.match(
          notice,
          /путь недоступен: такого файла или папки нет — возможно, их переименовали, переместили или удалили/,
        );
        assert.doesNotMatch(notice, /[a-z]/i, "English in the notice");
        await toastScreenshot(driver, "card-folder-renamed");
        // The log names the folder no further than the clients folder: nothing of her name.
        await until(
          () =>
            log().includes(
              `vellumark: list_client_folder refused: resolve ${clientsRoot}/…: No such file or directory (os error 2)`,
            ),
          "the log kept no line of the refused listing",
        );
        assert.doesNotMatch(log(), /Петров|Анна|Сергеевна/, "the client's name in the log");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("files dragged onto a card are imported into it alone; a drop on the board imports nothing", async () => {
  const { folders } = makeFoldersWithClientsRoot();
  const files = ["Паспорт.png", "Справка.png", "С доски.png"].map((name) =>
    path.join(folders.root, name),
  );
  try {
    await Promise.all(files.map((file) => renderScan("blank-png", file)));
    await runScenario(
      "card-drop",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        await waitForPage(driver);
        await storeClients(driver, [
          seedInput("a", { name: "Алексеев Андрей" }),
          seedInput("b", { name: "Борисова Вера" }),
        ]);

        // Dropped on the board: taken and thrown away, with a notice.
        await noteDragEvents(driver);
        const board = await startDragSource([files[2]], folders.env);
        try {
          await dragThrough(intoThePage(driver), folders.env);
        } finally {
          board.stop();
        }
        await waitForText(driver, "Файлы не добавлены");

        await openFromBoard(driver, "Алексеев Андрей");
        await noteDragEvents(driver);
        const source = await startDragSource(files.slice(0, 2), folders.env);
        try {
          // While the files are held over the card, the card says it takes them.
          await dragThrough(
            [
              ...intoThePage(driver),
              async () => {
                await waitFor(
                  driver,
                  "[data-testid=drop-overlay]",
                  "the card's drop overlay did not show",
                );
                await screenshot(driver, "card-drop-overlay");
              },
              [712, 412],
            ],
            folders.env,
          );
        } finally {
          source.stop();
        }
        await driver.wait(
          async () => (await documentRows(driver)).length === 2,
          90_000,
          "the dropped files were not imported",
        );
        assert.deepEqual(
          (await documentRows(driver)).map(([name]) => name),
          ["Паспорт.png", "Справка.png"],
        );
        await waitForText(driver, "Добавлено файлов: 2 из 2", 20_000);

        await backToBoard(driver);
        await openFromBoard(driver, "Борисова Вера");
        // The card's own look for files has ended: whatever it would take in is in by now.
        await untilFolderScanned(driver);
        assert.deepEqual(await documentRows(driver), []);
        assert.deepEqual((await storedProfile(driver, "Борисова Вера")).docs ?? [], []);
        assert.deepEqual(
          (await storedProfile(driver, "Алексеев Андрей")).docs.map((d) => d.name),
          ["Паспорт.png", "Справка.png"],
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
