// Questionnaires found in the client's folder and recognised by the real Tesseract give the card
// the borrower's values, never another person's: a spouse's section before the borrower's, a
// title naming several people ("АНКЕТА ЗАЕМЩИКА / СОЗАЕМЩИКА"), a spouse's passport and ИНН
// before the borrower's. The document's dialog checks only what the borrower's lines gave.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";

import {
  allowRecognitionTime,
  scanOnNewCard,
  checkStates,
  createClientWithFolder,
  documentsListed,
  fieldMarks,
  offer,
  openDocument,
  shownValues,
  untilStored,
} from "./card_page.mjs";
import { renderScan } from "./fixtures.mjs";
import { screenshot, settle, showInMiddle } from "./page.mjs";
import { backToBoard, closeDialog, openFromBoard } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";

const name = "Соколова Анна Андреевна";
const questionnaireFile = "Анкета.png";
const borrowers = {
  email: "anna.sokolova@mail.ru",
  employer: "ООО «Вектор»",
  position: "старший экономист",
  income: "140 000 ₽/мес",
};
const keys = Object.keys(borrowers);

test("a questionnaire with the spouse's section first puts only the borrower's values on the card", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "spouse-values",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        const folder = await createClientWithFolder(driver, clientsRoot, name, "Соколова А.А");
        await renderScan("spouse-first-questionnaire-png", path.join(folder, questionnaireFile));
        await openFromBoard(driver, name);
        await documentsListed(driver, [questionnaireFile], "the questionnaire was not imported");

        const stored = await untilStored(
          driver,
          name,
          (profile) => (profile.docs?.length ?? 0) > 0 && profile.values?.employer,
          "the card with the questionnaire was not saved",
        );
        // The reply holds the borrower's values alone: nothing of the spouse's section.
        assert.deepEqual(stored.docs[0].extracted, borrowers);
        const shown = await shownValues(driver, keys);
        assert.equal(shown.employer, borrowers.employer);
        assert.equal(shown.position, borrowers.position);
        assert.equal(shown.email, borrowers.email);
        assert.match(shown.income, /140\s?000/);
        assert.deepEqual(
          await fieldMarks(driver, keys),
          Object.fromEntries(keys.map((key) => [key, "document"])),
        );
        // Every value was written: nothing is left to offer.
        assert.equal(await offer(driver), null);
        await showInMiddle(driver, "[data-field='employer']");
        await screenshot(driver, "spouse-values-card");

        // The document's dialog checks only what the borrower's lines gave.
        await openDocument(driver, questionnaireFile);
        assert.deepEqual(Object.keys(await checkStates(driver)).sort(), [...keys].sort());
        await settle(driver);
        await screenshot(driver, "spouse-values-dialog");
        await closeDialog(driver);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

/** The recognition corpus's texts (core/tests/ocr/corpus), which render_scan draws by name. */
const corpus = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "ocr", "corpus");

/** The values a corpus text's truth says stand in its holder's own labelled place. */
function holdersValues(folder, name) {
  const truth = fs.readFileSync(path.join(corpus, folder, `${name}.truth`), "utf8");
  const values = {};
  for (const line of truth.split("\n")) {
    const equals = line.indexOf("=");
    if (line.startsWith("#") || equals < 1 || line[equals - 1] === "?") continue;
    values[line.slice(0, equals)] = line.slice(equals + 1);
  }
  return values;
}

test("a combined title and a spouse's passport first put the borrower's values on the card", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const forms = [
    // "АНКЕТА ЗАЕМЩИКА / СОЗАЕМЩИКА": the job, the income and the e-mail.
    {
      folder: "own",
      name: "q_combined_title_slash",
      client: "Борисов Максим Игоревич",
      folderName: "Борисов М.И",
      keys: ["employer", "position", "income", "email"],
      shot: "combined-title-card",
      shown: "employer",
    },
    // The spouse's section first, with her passport, ИНН and СНИЛС: the borrower's own.
    {
      folder: "holdout",
      name: "q02_spouse_first_full",
      client: "Шестаков Артем Валерьевич",
      folderName: "Шестаков А.В",
      keys: ["passport_series", "passport_code", "passport_issue_date", "inn", "snils"],
      shot: "spouse-first-passport-card",
      shown: "passport_series",
    },
  ];
  try {
    await runScenario(
      "combined-title-values",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        for (const form of forms) {
          const truth = holdersValues(form.folder, form.name);
          const expected = Object.fromEntries(form.keys.map((key) => [key, truth[key]]));
          assert.equal(Object.keys(expected).length, form.keys.length);
          const file = `${form.name}.png`;
          await scanOnNewCard(driver, clientsRoot, {
            name: form.client,
            folderName: form.folderName,
            kind: `corpus:${form.folder}/${form.name}`,
            file,
          });
          const stored = await untilStored(
            driver,
            form.client,
            (profile) => (profile.docs?.length ?? 0) > 0 && profile.docs[0].extracted,
            `the card with ${file} was not saved`,
          );
          // The reply gave the borrower's values, each as the truth holds it.
          const extracted = stored.docs[0].extracted;
          assert.deepEqual(
            Object.fromEntries(form.keys.map((key) => [key, extracted[key]])),
            expected,
            `${file}: ${JSON.stringify(extracted)}`,
          );
          assert.deepEqual(
            await fieldMarks(driver, form.keys),
            Object.fromEntries(form.keys.map((key) => [key, "document"])),
          );
          await showInMiddle(driver, `[data-field='${form.shown}']`);
          await screenshot(driver, form.shot);
          await backToBoard(driver);
        }
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
