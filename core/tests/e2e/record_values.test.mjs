// An employment record whose last record is a dismissal, found in the client's folder and
// recognised by the real Tesseract: the former employer and position are no current job, so the
// card gets neither, the document's dialog has nothing of them to check, and "Принять из OCR"
// offers only the SNILS the record gives.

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
import { css, screenshot, settle, showInMiddle } from "./page.mjs";
import { closeDialog, openFromBoard } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const name = "Соколова Анна Андреевна";
const recordFile = "СТД-Р.png";
const snils = "112-233-445 95";

test("an employment record ending in a dismissal puts neither employer nor position on the card nor offers them", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "record-values",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        const folder = await createClientWithFolder(driver, clientsRoot, name, "Соколова А.А");
        await renderScan("dismissal-record-png", path.join(folder, recordFile));
        await openFromBoard(driver, name);
        await documentsListed(driver, [recordFile], "the record was not imported");
        await until(
          async () => (await shownValues(driver, ["snils"])).snils === snils,
          "the record's SNILS was not filled in",
        );

        // The record's reply holds the SNILS alone: no job for the card to take. The card shows the
        // value before its save lands, so the stored card is awaited, not read once.
        const stored = await untilStored(
          driver,
          name,
          (profile) => (profile.docs?.length ?? 0) > 0 && profile.values?.snils === snils,
          "the card with the record was not saved",
        );
        assert.deepEqual(stored.docs[0].extracted, { snils });
        assert.deepEqual(await shownValues(driver, ["employer", "position", "snils"]), {
          employer: "",
          position: "",
          snils,
        });
        assert.deepEqual(await fieldMarks(driver, ["employer", "position", "snils"]), {
          employer: "yellow",
          position: "yellow",
          snils: "document",
        });
        assert.equal(await offer(driver), null);
        await showInMiddle(driver, "[data-field='employer']");
        await screenshot(driver, "record-values-card");

        // The broker empties the SNILS: the offer is that field alone, never the former job.
        const emptied = await driver.findElement(css('[data-field="snils"] input'));
        await emptied.clear();
        await emptied.sendKeys(" \uE003"); // clear() sends no input event; a key press does
        await until(
          async () => (await offer(driver)) === "Принять из OCR: СНИЛС",
          "the emptied SNILS is not offered",
        );
        await showInMiddle(driver, "[data-testid=accept-from-ocr]");
        await screenshot(driver, "record-values-offer");

        // The document's dialog checks only what the record gave.
        await openDocument(driver, recordFile);
        assert.deepEqual(Object.keys(await checkStates(driver)), ["snils"]);
        await settle(driver);
        await screenshot(driver, "record-values-dialog");
        await closeDialog(driver);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
