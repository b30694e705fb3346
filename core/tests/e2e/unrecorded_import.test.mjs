// An import the card never recorded: the program is killed (SIGKILL, as a power cut ends it)
// after the core has answered a scan's import and before the card is saved with it. After the
// restart on the same data folder, the card shows the document as it opens, once, without filling
// its values in (they are on offer), and keeps it saved; the scan in the client's folder is not
// imported again.

import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";

import {
  allowRecognitionTime,
  createClientWithFolder,
  documentRows,
  shownCardId,
  shownValues,
  storedProfile,
  untilFolderScanned,
} from "./card_page.mjs";
import { renderScan } from "./fixtures.mjs";
import {
  invokeFromPage,
  pageHas,
  screenshot,
  toastScreenshot,
  untilMoment,
  waitForPage,
  waitForText,
} from "./page.mjs";
import { openFromBoard } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario, runThenEnd } from "./session.mjs";

const scanName = "Паспорт скан.png";

/** The client's documents as the core stores them, read through the page's bridge. */
async function storedDocuments(driver, clientId) {
  const answer = await invokeFromPage(driver, "list_documents", { clientId });
  assert.ok(Array.isArray(answer.ok), `list_documents failed: ${answer.err}`);
  return answer.ok;
}

test("a scan imported just before the program is killed is on its card after the restart, once, its values not filled in", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const name = "Сидоров Сергей Петрович";
  let clientId;
  try {
    await runThenEnd(
      "SIGKILL",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        await waitForPage(driver);
        const folder = await createClientWithFolder(driver, clientsRoot, name, "Сидоров С.П");
        await driver.wait(
          async () => (await storedProfile(driver, name)) !== undefined,
          20_000,
          "the new card was not saved",
        );
        // From here on the card is saved only when the page goes away, which a killed program's
        // page never does: the kill falls after the import's answer and before the card's save.
        await driver.executeScript("window.__VELLUMARK_TEST__.holdAutosave();");
        await renderScan("passport-png", path.join(folder, scanName));
        await openFromBoard(driver, name);
        clientId = await shownCardId(driver);
        await untilFolderScanned(driver);
        assert.deepEqual(await documentRows(driver), [[scanName, "ok"]]);
        // The import filled the card in the page: the values that die with it.
        assert.equal((await shownValues(driver, ["inn"])).inn, "500100732259");

        const stored = await storedDocuments(driver, clientId);
        assert.deepEqual(
          stored.map((d) => [d.source_name, d.ocr_status]),
          [[scanName, "done"]],
        );
        assert.deepEqual((await storedProfile(driver, name)).docs, []);
        await screenshot(driver, "unrecorded-import-before-kill");
      },
      folders,
    );

    await runScenario(
      "unrecorded-import-after-kill",
      async ({ driver }) => {
        await waitForPage(driver);
        // The kill fell where it was meant to: the stored card never heard of the document.
        const before = await storedProfile(driver, name);
        assert.deepEqual(before.docs, [], "the card was saved with the document before the kill");
        assert.equal(before.values?.inn, undefined, "the card was saved with its values");

        await openFromBoard(driver, name);
        // The notice says what came back and why; the pointer on it keeps it for the picture.
        await waitForText(driver, "Документ возвращён в карточку");
        await toastScreenshot(driver, "unrecorded-import-returned");
        await untilMoment(driver, `documents-recovered:${clientId}`);
        assert.deepEqual(await documentRows(driver), [[scanName, "ok"]]);
        assert.equal((await shownValues(driver, ["inn"])).inn, "", "a value was filled in");
        // Its values are on offer, as an import's are, for the broker to take.
        assert.equal(
          await pageHas(driver, "Принять из OCR: СНИЛС, ИНН"),
          true,
          "no values on offer",
        );
        const history = await driver.findElement({ css: "[data-testid=card-history]" }).getText();
        assert.match(
          history,
          /Документ «Паспорт скан\.png» возвращён в карточку: импорт завершился, но карточка не успела сохраниться/,
        );
        // The scan in the client's folder is known by its name: not imported a second time.
        await untilFolderScanned(driver);
        assert.deepEqual(await documentRows(driver), [[scanName, "ok"]]);
        assert.equal((await storedDocuments(driver, clientId)).length, 1);
        await driver.wait(
          async () => (await storedProfile(driver, name)).docs.length === 1,
          20_000,
          "the card was not saved with the document",
        );
      },
      folders,
    );

    await runScenario(
      "unrecorded-import-kept",
      async ({ driver }) => {
        await waitForPage(driver);
        await openFromBoard(driver, name);
        await untilFolderScanned(driver);
        assert.deepEqual(await documentRows(driver), [[scanName, "ok"]]);
        assert.equal((await storedProfile(driver, name)).docs.length, 1);
        const history = await driver.findElement({ css: "[data-testid=card-history]" }).getText();
        assert.equal(history.match(/возвращён в карточку/g)?.length, 1);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
