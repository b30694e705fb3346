// The document dialog in the real window: a passport scan imported into a card from its folder
// (real pdftoppm and Tesseract) shows itself, the picture of its first page served by the
// program; its recognised values are reconciled with the card, and one the card lacks is taken
// from the document, the broker's own by that click, and is still in the card after a restart. A
// scan far larger than the screen is recognised and shown through smaller copies: the web view
// never gets the original. A documents folder moved to another disk with a link left in its
// place keeps importing and showing its pictures, and a document that is no picture says why.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  allowRecognitionTime,
  checkStates,
  createClientWithFolder,
  documentRows,
  fieldMarks,
  openDocument,
  shownValues,
  storedProfile,
} from "./card_page.mjs";
import { renderScan } from "./fixtures.mjs";
import { css, inFrame, screenshot, settle, showInMiddle } from "./page.mjs";
import { closeDialog, openFromBoard, storedClients } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const name = "Петрова Анна Сергеевна";

/**
 * The picture the dialog's frame shows, its address and drawn size, once loaded. The frame first
 * says that the picture is loading; the page writes it anew once the picture has come.
 */
function framePicture(driver) {
  return until(
    () =>
      inFrame(
        driver,
        "[role=dialog] iframe",
        `const img = document.querySelector("img");
         return img && img.complete
           ? { src: img.src, width: img.naturalWidth, height: img.naturalHeight }
           : null;`,
      ),
    "the frame's picture did not load",
  );
}

/**
 * Makes the client on the board, puts the passport scan `fixture` (a kind render_scan draws) into
 * the client's folder as `fileName`, and opens the card until it has imported and recognised the
 * scan and filled in the department code found in it.
 */
async function importPassportScan(driver, clientsRoot, fixture, fileName) {
  await allowRecognitionTime(driver);
  const folder = await createClientWithFolder(driver, clientsRoot, name, "Петрова А.С");
  await renderScan(fixture, path.join(folder, fileName));

  await openFromBoard(driver, name);
  await driver.wait(
    async () => JSON.stringify(await documentRows(driver)) === JSON.stringify([[fileName, "ok"]]),
    90_000,
    "the scan was not imported and recognised",
  );
  await driver.wait(
    async () => (await shownValues(driver, ["passport_code"])).passport_code === "770-093",
    20_000,
    "the recognised values were not filled in",
  );
}

/**
 * Opens the card's one document, `fileName`, in the dialog and gives the picture its frame shows,
 * after checking that it is the picture the import made for it ("{id}.preview.png"), with the ids.
 */
async function openPictureMadeAtImport(driver, fileName) {
  await openDocument(driver, fileName);
  const picture = await framePicture(driver);
  const clientId = (await storedClients(driver))[0].id;
  const documentId = (await storedProfile(driver, name)).docs[0].id;
  assert.equal(picture.src, `vellumark://app/document-files/${clientId}/${documentId}.preview.png`);
  return { picture, clientId, documentId };
}

test("a passport scan shows itself in the document dialog, and a value the card lacks is taken from it for good", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "document-dialog",
      async ({ driver }) => {
        await importPassportScan(driver, clientsRoot, "passport-pdf", "Паспорт скан.pdf");
        // The broker takes the department code out of the card again and writes another series.
        const code = await driver.findElement(css('[data-field="passport_code"] input'));
        await code.clear();
        await code.sendKeys(" \uE003"); // clear() sends no input event; a key press does
        const series = await driver.findElement(css('[data-field="passport_series"] input'));
        await series.clear();
        await series.sendKeys("45 01 445566");
        await driver.wait(
          async () => {
            const values = (await storedProfile(driver, name))?.values;
            return values?.passport_code === "" && values?.passport_series === "45 01 445566";
          },
          20_000,
          "the broker's changes were not saved",
        );

        const { picture } = await openPictureMadeAtImport(driver, "Паспорт скан.pdf");
        // The first page of an A4 scan, drawn at the preview's size.
        assert.equal(picture.height, 1400, JSON.stringify(picture));
        assert.ok(picture.width > 900 && picture.width < 1000, JSON.stringify(picture));

        // The values the import put into the card from this very scan agree with it by their
        // making: they are told as taken from it, to be checked, never as a match.
        assert.deepEqual(await checkStates(driver), {
          snils: "unchecked",
          inn: "unchecked",
          passport_series: "diff",
          passport_code: "empty",
          passport_issue_date: "unchecked",
        });
        const differing = await driver.executeScript(
          `return document.querySelector('[role=dialog] [data-check="passport_series"]').textContent;`,
        );
        assert.equal(
          differing,
          "Серия и номер45 09 123456в карточке: 45 01 445566Принять из документа",
        );
        const dialogText = await driver.findElement(css("[role=dialog]")).getText();
        assert.doesNotMatch(dialogText, /В продукте|Краснодар/);
        const offer = await driver.findElement(
          css('[role=dialog] [data-check="passport_code"] button'),
        );
        assert.equal(
          await driver.executeScript("return arguments[0].textContent;", offer),
          "Подставить в карточку",
        );
        // In the middle of the dialog's view, clear of its footer that stays at the bottom.
        await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", offer);
        await settle(driver);
        await screenshot(driver, "document-dialog-offer");

        await offer.click();
        // Taken in by the broker beside the scan, the value is checked by that click: its line
        // is a match at once, and the card shows it as the broker's, not blue.
        await driver.wait(
          async () => (await checkStates(driver)).passport_code === "ok",
          15_000,
          "the value taken in did not turn its line to a match",
        );
        assert.equal((await fieldMarks(driver, ["passport_code"])).passport_code, "");
        await showInMiddle(driver, '[role=dialog] [data-check="passport_code"]');
        await screenshot(driver, "document-dialog-accepted");
        await driver.wait(
          async () => {
            const stored = await storedProfile(driver, name);
            return (
              stored?.values?.passport_code === "770-093" && !stored.fromDocuments?.passport_code
            );
          },
          20_000,
          "the value taken in was not saved as the broker's",
        );
        await settle(driver);
      },
      folders,
    );

    await runScenario(
      "document-dialog-after-restart",
      async ({ driver }) => {
        await openFromBoard(driver, name);
        assert.deepEqual(await shownValues(driver, ["passport_code", "passport_series"]), {
          passport_code: "770-093",
          passport_series: "45 01 445566",
        });
        const history = await driver.findElement(css("[data-testid=card-history]")).getText();
        assert.match(history, /Поле «Код подразделения» принято из документа/);
        await openDocument(driver, "Паспорт скан.pdf");
        assert.equal((await checkStates(driver)).passport_code, "ok");
        assert.equal((await checkStates(driver)).passport_series, "diff");
        assert.ok((await framePicture(driver)).width > 0);
        await settle(driver);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

/** Whether the page can load the picture at `url`: its natural size, or "error". */
function loadedPicture(driver, url) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const img = new Image();
     img.onload = () => done({ width: img.naturalWidth, height: img.naturalHeight });
     img.onerror = () => done("error");
     img.src = arguments[0];`,
    url,
  );
}

test("a scan of 62 million pixels is read and shown through smaller copies, never whole", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "document-dialog-large-scan",
      async ({ driver }) => {
        // 6,616 x 9,356 pixels: past what Tesseract is given and what the dialog shows as it is.
        await importPassportScan(driver, clientsRoot, "large-passport-png", "Паспорт скан.png");
        await driver.wait(
          async () => (await storedProfile(driver, name))?.docs?.length === 1,
          20_000,
          "the imported document was not saved with the card",
        );

        const { picture, clientId, documentId } = await openPictureMadeAtImport(
          driver,
          "Паспорт скан.png",
        );
        // A seventh of the original a side (9,356 / 7): within the preview's 1,400 pixels.
        assert.deepEqual(
          { width: picture.width, height: picture.height },
          { width: 946, height: 1337 },
        );
        // Every value came into the empty card from this scan: each is told as taken from it.
        assert.deepEqual(await checkStates(driver), {
          snils: "unchecked",
          inn: "unchecked",
          passport_series: "unchecked",
          passport_code: "unchecked",
          passport_issue_date: "unchecked",
        });
        // The stored original itself is not served to the page.
        assert.equal(
          await loadedPicture(
            driver,
            `vellumark://app/document-files/${clientId}/${documentId}.png`,
          ),
          "error",
        );
        await settle(driver);
        await screenshot(driver, "document-dialog-large-scan");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

/** The page the document dialog's frame shows, as the page gave it. */
function framePage(driver) {
  return driver.executeScript(
    "return document.querySelector('[role=dialog] iframe').getAttribute('srcdoc');",
  );
}

/**
 * Opens `fileName` in the dialog, waits until its frame says `words` and no other cause, keeps a
 * screenshot `shot` of it and closes it.
 */
async function showsWhyNoPicture(driver, fileName, words, shot) {
  await openDocument(driver, fileName);
  let page = "";
  await driver.wait(
    async () => (page = await framePage(driver)).includes(words),
    15_000,
    `the dialog of ${fileName} did not say: ${words}`,
  );
  assert.doesNotMatch(page, /нет в папке документов|слишком велика|недоступна|<img/);
  await settle(driver);
  await screenshot(driver, shot);
  await closeDialog(driver);
}

test("documents moved to another disk behind a link are imported and shown there, and a document that is no picture says why", async () => {
  const { folders, dataDir, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    // The broker moved the documents folder to another disk and left a link in its place.
    const otherDisk = path.join(folders.root, "other-disk", "documents");
    fs.mkdirSync(otherDisk, { recursive: true });
    fs.symlinkSync(otherDisk, path.join(dataDir, "documents"));
    await runScenario(
      "document-dialog-not-a-picture",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        const folder = await createClientWithFolder(driver, clientsRoot, name, "Петрова А.С");
        await renderScan("passport-png", path.join(folder, "Паспорт.png"));
        // A PDF saved under a picture's name, and a PDF no program can draw.
        await renderScan("text-pdf", path.join(folder, "Договор.jpg"));
        fs.writeFileSync(path.join(folder, "Справка.pdf"), "%PDF-1.4\nне PDF, а обрывок текста\n");
        await openFromBoard(driver, name);
        await driver.wait(
          async () => (await storedProfile(driver, name))?.docs?.length === 3,
          90_000,
          "the three files were not imported and saved with the card",
        );
        const clientId = (await storedClients(driver))[0].id;
        const docs = (await storedProfile(driver, name)).docs;
        // Every copy and picture lies behind the link, the link stays a link.
        assert.ok(fs.lstatSync(path.join(dataDir, "documents")).isSymbolicLink());
        const behind = fs.readdirSync(path.join(otherDisk, clientId)).sort();
        for (const doc of docs) {
          assert.ok(
            behind.some((file) => file.startsWith(`${doc.id}.`)),
            `${doc.id}: ${behind}`,
          );
        }

        // The scan's picture is served from behind the link.
        await openDocument(driver, "Паспорт.png");
        assert.ok((await framePicture(driver)).width > 0);
        await closeDialog(driver);

        await showsWhyNoPicture(
          driver,
          "Договор.jpg",
          "Файл документа назван как картинка, но внутри у него не картинка PNG или JPEG",
          "document-dialog-misnamed-file",
        );
        await showsWhyNoPicture(
          driver,
          "Справка.pdf",
          "Картинку первой страницы этого PDF программа при импорте нарисовать не смогла",
          "document-dialog-pdf-not-drawn",
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
