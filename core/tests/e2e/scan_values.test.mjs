// Values from scans in the real window, recognised by the real Tesseract: a two-page income
// statement found in the client's folder fills the card's income, employer, position and INN and
// leaves the passport block empty (its employer's INN and its own date of issue are no passport's);
// a passport that prints its series in two pairs fills the passport block. Every value taken from
// a scan is blue, to be checked, until the broker changes it or confirms it in the document
// dialog, which says that the value came from that very document instead of calling it a match.
// A copy of a scan under another name is recorded under its own name and imported once. The card
// offers "Принять из OCR" only for a field the last scan can still fill, and the offer goes once
// taken.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  allowRecognitionTime,
  checkStates,
  clickReadFolder,
  createClientWithFolder,
  documentsListed,
  every,
  fieldMarks,
  offer,
  offerSelector,
  openDocument,
  shownValues,
  storedProfile,
} from "./card_page.mjs";
import { renderScan } from "./fixtures.mjs";
import {
  clickWhenShown,
  css,
  screenshot,
  settle,
  showInMiddle,
  toastScreenshot,
  waitForText,
} from "./page.mjs";
import { closeDialog, openFromBoard } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const name = "Соколова Мария Андреевна";
const statementFile = "Справка 2-НДФЛ.pdf";
const passportFile = "Паспорт.png";
const passportCopy = "Паспорт копия.png";

const fromStatement = {
  inn: "500100732259",
  employer: "ООО Северный ветер",
  position: "главный специалист",
  income: "185 000 ₽/мес",
};
const fromPassport = {
  passport_series: "45 18 123456",
  passport_code: "770-093",
  passport_issue_date: "15.03.2019",
  birth_place: "гор. Тула",
};
const passportBlock = Object.keys(fromPassport);
// The marks once the broker has confirmed the series and corrected the income.
const afterChecks = {
  passport_series: "",
  passport_code: "document",
  passport_issue_date: "document",
  birth_place: "document",
  income: "",
  inn: "document",
};

/** Brings a field into the middle of the questionnaire's view. */
const showField = (driver, fieldId) => showInMiddle(driver, `[data-field='${fieldId}']`);

/** The folder's button, once the card is not busy importing. */
const scanFolder = (driver) => clickReadFolder(driver, "the folder button did not take a click");

/** The text of one reconciliation line of the open dialog. */
const lineText = (driver, fieldId) =>
  driver.executeScript(
    "return document.querySelector(`[role=dialog] [data-check='${arguments[0]}']`).textContent;",
    fieldId,
  );

test("a statement and a passport fill the card with values marked for checking until the broker confirms them", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "scan-values",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        const folder = await createClientWithFolder(driver, clientsRoot, name, "Соколова М.А");

        // The statement comes first, into a card whose passport block is empty.
        await renderScan("statement-pdf", path.join(folder, statementFile));
        await openFromBoard(driver, name);
        await documentsListed(driver, [statementFile], "the statement was not imported");
        await until(
          async () => (await shownValues(driver, ["income"])).income === fromStatement.income,
          "the statement's values were not filled in",
        );
        assert.deepEqual(
          await shownValues(driver, [...Object.keys(fromStatement), ...passportBlock]),
          {
            ...fromStatement,
            ...every(passportBlock, ""),
          },
        );
        assert.deepEqual(
          await fieldMarks(driver, [...Object.keys(fromStatement), ...passportBlock]),
          {
            ...every(Object.keys(fromStatement), "document"),
            ...every(passportBlock, "yellow"),
          },
        );
        await showField(driver, "passport_series");
        await screenshot(driver, "scan-values-statement");

        // Every value the statement gives is on the card: nothing is left to accept.
        assert.equal(await offer(driver), null);
        // The broker empties the income: the offer is that field alone, and it goes once taken.
        const emptied = await driver.findElement(css('[data-field="income"] input'));
        await emptied.clear();
        await emptied.sendKeys(" \uE003"); // clear() sends no input event; a key press does
        await until(
          async () => (await offer(driver)) === "Принять из OCR: Средний доход",
          "the emptied income is not offered",
        );
        await screenshot(driver, "scan-values-offer");
        await clickWhenShown(driver, css(offerSelector), "the offer is not there");
        await waitForText(driver, "Принято полей: 1");
        await until(async () => (await offer(driver)) === null, "the offer stayed once taken");
        assert.deepEqual(await shownValues(driver, ["income"]), {
          income: fromStatement.income,
        });
        assert.deepEqual(await fieldMarks(driver, ["income"]), {
          income: "document",
        });
        await toastScreenshot(driver, "scan-values-offer-taken");

        // The passport, printed with its series in two pairs.
        await renderScan("passport-pairs-png", path.join(folder, passportFile));
        await scanFolder(driver);
        await documentsListed(
          driver,
          [statementFile, passportFile],
          "the passport was not imported",
        );
        await until(
          async () => (await shownValues(driver, ["passport_series"])).passport_series !== "",
          "the passport's values were not filled in",
        );
        assert.deepEqual(await shownValues(driver, [...passportBlock, "inn"]), {
          ...fromPassport,
          inn: fromStatement.inn,
        });
        assert.deepEqual(await fieldMarks(driver, [...passportBlock, "inn"]), {
          ...every(passportBlock, "document"),
          inn: "document",
        });

        // The same page again under another name: its own document, imported once.
        fs.copyFileSync(path.join(folder, passportFile), path.join(folder, passportCopy));
        await scanFolder(driver);
        await documentsListed(
          driver,
          [statementFile, passportFile, passportCopy],
          "the copy was not imported under its own name",
        );

        // The passport's dialog tells its values as taken from it, to be checked.
        await openDocument(driver, passportFile);
        assert.deepEqual(await checkStates(driver), every(passportBlock, "unchecked"));
        const series = await lineText(driver, "passport_series");
        assert.match(series, /подставлено из этого документа — проверьте/);
        assert.doesNotMatch(series, /совпадает с карточкой/);
        await settle(driver);
        await screenshot(driver, "scan-values-dialog");

        // The broker checks the series against the scan and confirms it.
        await driver
          .findElement(css("[role=dialog] [data-check='passport_series'] button"))
          .click();
        await until(
          async () => (await checkStates(driver)).passport_series === "ok",
          "the confirmed series is not a match",
        );
        assert.match(await lineText(driver, "passport_series"), /совпадает с карточкой/);
        await closeDialog(driver);
        // The copy agrees with values it did not put into the card itself.
        await openDocument(driver, passportCopy);
        assert.deepEqual(await checkStates(driver), every(passportBlock, "ok"));
        await closeDialog(driver);

        // And corrects the income.
        const income = await driver.findElement(css('[data-field="income"] input'));
        await income.clear();
        await income.sendKeys("180000");
        await until(async () => {
          const stored = await storedProfile(driver, name);
          return (
            stored?.values?.income === "180000" &&
            !stored.fromDocuments?.passport_series &&
            stored.fromDocuments?.passport_code
          );
        }, "the confirmation and the correction were not saved");
        assert.deepEqual(await fieldMarks(driver, Object.keys(afterChecks)), afterChecks);
        const history = await driver.findElement(css("[data-testid=card-history]")).getText();
        assert.match(history, /Поле «Серия и номер» проверено по документу/);
        await showField(driver, "passport_series");
        await screenshot(driver, "scan-values-checked");
        await showField(driver, "income");
        await screenshot(driver, "scan-values-income");
      },
      folders,
    );

    await runScenario(
      "scan-values-after-restart",
      async ({ driver }) => {
        await openFromBoard(driver, name);
        // The marks are stored with the card: what was not checked is still blue.
        assert.deepEqual(await fieldMarks(driver, Object.keys(afterChecks)), afterChecks);
        // Nothing in the folder is new: every file was imported once.
        await scanFolder(driver);
        await waitForText(driver, "Новых файлов в папке нет");
        assert.deepEqual(
          (await storedProfile(driver, name)).docs.map((d) => d.name),
          [statementFile, passportFile, passportCopy],
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
