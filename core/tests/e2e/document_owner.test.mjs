// A document given to its right owner in the real window, recognised by the real Tesseract: a
// co-borrower's income statement on a bank's own form, found in the client's folder, goes to the
// borrower by the owner guess and fills the borrower's empty position and income. In the document
// dialog the broker gives it to the co-borrower: those values leave the borrower (empty again,
// yellow), and the co-borrower's empty fields take the statement's values, blue, to be checked;
// the history says what moved. Readiness tells "проверить", never "готов", for a bank whose form
// prints those values; the board counts them; the generated БСПБ form prints them in the
// co-borrower's rows and not in the borrower's.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { isDeepStrictEqual } from "node:util";

import {
  allowRecognitionTime,
  bankStates,
  checkStates,
  documentRows,
  every,
  fieldMarks,
  openDocument,
  seedClient,
  shownValues,
  storedProfile,
  untilFolderScanned,
} from "./card_page.mjs";
import { filledValues, renderScan } from "./fixtures.mjs";
import {
  button,
  clickWhenShown,
  css,
  frameText,
  inFrame,
  invokeFromPage,
  screenshot,
  settle,
  settledScreenshot,
  showInMiddle,
  waitFor,
  waitForPage,
  waitForText,
} from "./page.mjs";
import { backToBoard, closeDialog, openFromBoard, openGenerationPage } from "./page_steps.mjs";
import { dataFolder, execFileAsync, makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const borrower = "Кравцова Анна Сергеевна";
const coBorrower = "Кравцов Олег Игоревич";
const statementFile = "Справка по форме банка.png";

// The borrower's card is whole but for her position and income; her employer is her own.
const { position: ownPosition, income: ownIncome, ...borrowerValues } = filledValues;
// What the statement says of the co-borrower.
const fromStatement = {
  employer: "ООО Ладога-Сервис",
  position: "инженер-технолог",
  income: "120 000 ₽/мес",
};
const statementFields = Object.keys(fromStatement);

/** Selectors of the co-borrower's block, so that the card page's helpers read it. */
const inCoBorrower = (driver, read, ids) =>
  driver.executeScript(
    `const block = document.querySelector("[data-participant]");
     return Object.fromEntries(arguments[0].map((id) => {
       const row = block.querySelector('[data-field="' + id + '"]');
       const control = row.querySelector("input, textarea, button[role=combobox]");
       if (arguments[1] === "value") return [id, control.value ?? control.textContent];
       const blue = control.classList.contains("hl-blue");
       if (row.hasAttribute("data-from-document")) return [id, blue ? "document" : "document, not blue"];
       return [id, blue ? "blue" : control.classList.contains("hl-yellow") ? "yellow" : ""];
     }));`,
    ids,
    read,
  );

/** Types a value into one of the borrower's fields, as the broker does, leaving it after. */
async function type(driver, fieldId, text) {
  // The borrower's field comes first; the co-borrower's block, further down, has its own.
  const selector = `[data-field="${fieldId}"] input`;
  await showInMiddle(driver, selector);
  const input = await driver.findElement(css(selector));
  await input.click();
  await input.sendKeys(text, "\uE004");
}

test("a co-borrower's statement imported into the borrower's card moves to the co-borrower with its values", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const folder = path.join(clientsRoot, "Кравцова А.С");
  const outputs = path.join(dataFolder(folders), "outputs", "c1");
  try {
    fs.mkdirSync(folder);
    await renderScan("bank-statement-png", path.join(folder, statementFile));
    await runScenario(
      "document-owner",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        await waitForPage(driver);
        await seedClient(driver, "c1", {
          name: borrower,
          values: borrowerValues,
          folderLink: folder,
          instances: [
            {
              id: "co_borrower-1",
              role: "co_borrower",
              name: coBorrower,
              values: { full_name: coBorrower },
            },
          ],
        });

        // The statement names no number of the co-borrower's: the guess gives it to the borrower,
        // whose empty position and income it fills; her own employer stays.
        await openFromBoard(driver, borrower);
        await untilFolderScanned(driver);
        assert.deepEqual(await documentRows(driver), [[statementFile, "ok"]]);
        assert.deepEqual(await shownValues(driver, statementFields), {
          employer: borrowerValues.employer,
          position: fromStatement.position,
          income: fromStatement.income,
        });
        assert.deepEqual(await fieldMarks(driver, statementFields), {
          employer: "",
          position: "document",
          income: "document",
        });

        // The broker opens the statement: the photo shows at once, no word of a missing picture.
        await openDocument(driver, statementFile);
        const shown = await until(async () => {
          const text = await frameText(driver, "[role=dialog] iframe");
          return !text.includes("Загружаю картинку документа") && { text };
        }, "the statement's picture did not load");
        assert.doesNotMatch(shown.text, /не удалось загрузить/);
        assert.deepEqual(await checkStates(driver), {
          employer: "diff",
          position: "unchecked",
          income: "unchecked",
        });

        // And gives it to the co-borrower.
        await driver.findElement(css('[aria-label="Кому принадлежит документ"]')).click();
        await clickWhenShown(
          driver,
          { xpath: `//*[@role='option'][normalize-space()='Созаёмщик — ${coBorrower}']` },
          "the co-borrower is not offered as the owner",
        );
        // The dialog compares with the co-borrower at once: every value put there from this
        // statement, to be checked.
        await until(
          async () =>
            isDeepStrictEqual(await checkStates(driver), every(statementFields, "unchecked")),
          "the dialog did not compare the statement with the co-borrower",
        );
        await settle(driver);
        await screenshot(driver, "document-owner-dialog");

        // The broker checks the employer against the scan: the line turns to a match at once.
        await driver.findElement(css('[role=dialog] [data-check="employer"] button')).click();
        await until(
          async () => (await checkStates(driver)).employer === "ok",
          "the confirmed employer did not turn its line to a match",
        );
        await closeDialog(driver);

        // Both blocks: the borrower's position and income back to empty, her employer hers; the
        // co-borrower holds the statement's values, those not yet checked blue.
        assert.deepEqual(await shownValues(driver, statementFields), {
          employer: borrowerValues.employer,
          position: "",
          income: "",
        });
        assert.deepEqual(await fieldMarks(driver, statementFields), {
          employer: "",
          position: "yellow",
          income: "yellow",
        });
        assert.deepEqual(await inCoBorrower(driver, "value", statementFields), fromStatement);
        assert.deepEqual(await inCoBorrower(driver, "mark", statementFields), {
          employer: "",
          position: "document",
          income: "document",
        });
        const history = await driver.findElement(css("[data-testid=card-history]")).getText();
        assert.match(
          history,
          new RegExp(
            `Документ «${statementFile}» передан: заёмщик → созаёмщик ${coBorrower}; ` +
              "перенесены поля: Должность, Средний доход; " +
              "подставлены новому владельцу: Работодатель",
          ),
        );
        // And the database holds it so.
        await until(async () => {
          const stored = await storedProfile(driver, borrower);
          return (
            stored.values.position === undefined &&
            isDeepStrictEqual(Object.keys(stored.instances[0].fromDocuments ?? {}).sort(), [
              "income",
              "position",
            ])
          );
        }, "the move was not saved");

        await showInMiddle(driver, '[data-field="position"]');
        await screenshot(driver, "document-owner-borrower");

        // Without her own position and income the borrower lacks data for every bank.
        assert.deepEqual(await bankStates(driver, ["bspb", "vbrr"]), {
          bspb: "missing",
          vbrr: "missing",
        });
        // The broker types them: БСПБ, whose form prints the co-borrower whole, still waits for
        // the co-borrower's values to be checked; ВБРР prints only the co-borrower's name.
        await type(driver, "position", ownPosition);
        await type(driver, "income", ownIncome);
        await until(
          async () => (await bankStates(driver, ["bspb"])).bspb === "check",
          "readiness did not follow the typed values",
        );
        assert.deepEqual(await bankStates(driver, ["bspb", "vbrr"]), {
          bspb: "check",
          vbrr: "ready",
        });
        await driver.findElement(css('[data-bank="bspb"]')).click();
        await waitForText(
          driver,
          "Все поля заполнены — часть значений подставлена автоматически. Проверьте их перед формированием.",
        );
        await showInMiddle(driver, '[data-participant] [data-field="position"]');
        await screenshot(driver, "document-owner-card");

        // The board counts the two values still to check.
        await backToBoard(driver);
        const badges = await driver.findElement(css(`article[aria-label="${borrower}"]`)).getText();
        assert.match(badges, /i 2 проверить/);

        // The БСПБ form with the marks: the co-borrower's rows carry the statement's values, the
        // borrower's her own; the stage moves on all the same.
        await openGenerationPage(driver, borrower, ["БСПБ"]);
        await driver.findElement(button("С пометками — для проверки")).click();
        await waitForText(driver, "⚠ Проверьте: у 1 выбранных банков");
        await settledScreenshot(driver, "document-owner-generate");
        await driver.findElement(css("button.stamp")).click();
        await waitForText(driver, "PDF-бланков сохранено: 1", 30_000);
        await waitForText(driver, "Клиент перемещён в колонку «Пакет готов».");

        const pdf = (
          await execFileAsync("pdftotext", ["-layout", path.join(outputs, "blank-bspb.pdf"), "-"])
        ).stdout.replace(/[ \t]+/g, " ");
        // The form prints a section's title in capitals.
        const heading = pdf.indexOf(`СОЗАЁМЩИК — ${coBorrower.toUpperCase()}`);
        assert.ok(heading > 0, `no co-borrower's section in the form:\n${pdf}`);
        const [borrowerRows, coBorrowerRows] = [pdf.slice(0, heading), pdf.slice(heading)];
        for (const value of [fromStatement.employer, fromStatement.position]) {
          assert.match(coBorrowerRows, new RegExp(value));
          assert.doesNotMatch(borrowerRows, new RegExp(value));
        }
        assert.match(coBorrowerRows, /\b120\b/);
        assert.doesNotMatch(borrowerRows, /\b120\b/);
        assert.match(borrowerRows, new RegExp(ownPosition));

        // The preview in the marked format tells the co-borrower's unchecked values to check.
        await driver
          .findElement({
            xpath: "//li[@data-bank-id='bspb']//button[contains(., 'Анкета заёмщика')]",
          })
          .click();
        await waitFor(driver, "[role=dialog] iframe", "the preview did not open");
        const preview = await until(async () => {
          const text = await frameText(driver, "[role=dialog] iframe");
          return text.includes(coBorrower) && text;
        }, "the preview did not show the anketa");
        const coPart = preview.slice(preview.indexOf(`СОЗАЁМЩИК — ${coBorrower}`));
        assert.match(coPart, new RegExp(`${fromStatement.position}\\s*подставлено — проверить`));
        assert.doesNotMatch(coPart, new RegExp(`${fromStatement.employer}\\s*подставлено`));
        // The co-borrower's work rows in the middle of the frame's view.
        await inFrame(
          driver,
          "[role=dialog] iframe",
          `[...document.querySelectorAll("td")]
             .find((cell) => cell.textContent.startsWith(${JSON.stringify(fromStatement.position)}))
             .scrollIntoView({ block: "center" });`,
        );
        await settledScreenshot(driver, "document-owner-preview");
        const audit = await invokeFromPage(driver, "list_audit_events", { clientId: "c1" });
        assert.deepEqual(
          audit.ok.map((e) => JSON.parse(e.details).stage),
          ["pack_ready"],
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
