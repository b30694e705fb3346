// A scanned PDF of five pages found in the client's folder, recognised by the machine's poppler
// and Tesseract on its first three: the import's notice, the document's note in the card's list,
// its dialog and the card's history all say that pages 1–3 of 5 were read.

import assert from "node:assert/strict";
import { test } from "node:test";

import { allowRecognitionTime, openDocument, scanOnNewCard, untilStored } from "./card_page.mjs";
import { css, screenshot, settle, toastScreenshot, waitForText } from "./page.mjs";
import { closeDialog } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";

const name = "Орлов Денис Сергеевич";
const scanFile = "Документы скан.pdf";
const message = "Распознано · распознаны страницы 1–3 из 5";

/**
 * The note the card's list shows under the document of this name, and whether it shows whole (no
 * line of it cut off).
 */
const documentNote = (driver, fileName) =>
  driver.executeScript(
    `const row = [...document.querySelectorAll("[data-document-status]")]
       .find((r) => r.querySelector(".truncate").textContent === arguments[0]);
     const note = row?.querySelector("[data-document-note]");
     return note ? { text: note.textContent, whole: note.scrollHeight <= note.clientHeight } : null;`,
    fileName,
  );

test("a scan of five pages read on its first three says so in its notice, note and history", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "long-scan",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        await scanOnNewCard(driver, clientsRoot, {
          name,
          folderName: "Орлов Д.С",
          kind: "five-page-scan-pdf",
          file: scanFile,
        });

        // The notice of the import leads with the message.
        await waitForText(driver, `${message} · подставлено`, 30_000);
        await toastScreenshot(driver, "long-scan-notice");

        const { text: note, whole } = await documentNote(driver, scanFile);
        assert.match(note, new RegExp(`^${message} · OCR · \\d+ симв\\.$`));
        assert.ok(whole, `the note is cut off in the list: ${note}`);
        const stored = await untilStored(
          driver,
          name,
          (profile) =>
            profile.history?.some((h) => h.text === `Импортирован «${scanFile}» — ${message}`),
          "the card with the scan's history line was not saved",
        );
        assert.equal(stored.docs[0].note, note);
        // Pages 1 to 3 were read (the passport and the statement), not 4 and 5.
        assert.match(stored.docs[0].ocrText, /4509 123456/);
        assert.doesNotMatch(stored.docs[0].ocrText, /Ладога/);

        // The dialog's title carries the note whole.
        await openDocument(driver, scanFile);
        const title = await driver.findElement(css("[role=dialog]")).getText();
        assert.ok(title.includes(note), title);
        await settle(driver);
        await screenshot(driver, "long-scan-dialog");
        await closeDialog(driver);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
