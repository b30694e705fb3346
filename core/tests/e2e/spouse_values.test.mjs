// A questionnaire whose spouse's section stands before the borrower's, found in the client's
// folder and recognised by the real Tesseract: the card gets the borrower's employer, position,
// income and e-mail, never the spouse's, and the document's dialog checks only those.

import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";

import {
  allowRecognitionTime,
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
import { closeDialog, openFromBoard } from "./page_steps.mjs";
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
