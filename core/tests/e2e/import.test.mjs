// Importing a scan in the real window: a rendered passport in a client's folder is listed,
// imported and recognised through the page's bridge, and a slow recogniser keeps neither the
// window nor an autosave waiting for nothing.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { allowRecognitionTime } from "./card_page.mjs";
import { renderScan } from "./fixtures.mjs";
import { invokeFromPage, reloadPage, waitForPage, waitForText } from "./page.mjs";
import { storedClients } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { waitForFile } from "./waiting.mjs";

const clientName = "Иванов Иван Иванович";

// Fresh folders with a clients folder whose client folder holds a passport scan drawn for the test.
async function foldersWithScan() {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const clientFolder = path.join(clientsRoot, "Иванов И.И.");
  fs.mkdirSync(clientFolder);
  await renderScan("passport-png", path.join(clientFolder, "Паспорт скан.png"));
  return { folders, clientFolder };
}

// Makes the client "c1" and gives the import's arguments for the one file its folder lists.
async function clientWithListedScan(driver, clientFolder) {
  assert.ok(
    (await invokeFromPage(driver, "create_client", { input: { id: "c1", stage: null } })).ok,
  );
  const listed = await invokeFromPage(driver, "list_client_folder", { dir: clientFolder });
  assert.equal(listed.ok?.length, 1, JSON.stringify(listed));
  assert.equal(listed.ok[0].name, "Паспорт скан.png");
  return { input: { client_id: "c1", source_token: listed.ok[0].token, document_id: null } };
}

test("a passport scan from the client's folder is imported and its numbers recognised", async () => {
  const { folders, clientFolder } = await foldersWithScan();
  try {
    await runScenario(
      "import-passport",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        await waitForPage(driver);
        const args = await clientWithListedScan(driver, clientFolder);
        const reply = await invokeFromPage(driver, "import_and_ocr", args);
        assert.ok(reply.ok, JSON.stringify(reply));
        const { document, extracted, ocr_message: message } = reply.ok;
        assert.equal(document.ocr_status, "done");
        assert.equal(message, "Распознано");
        assert.equal(extracted.passport_series, "4509 123456");
        assert.equal(extracted.passport_code, "770-093");
        assert.equal(extracted.passport_issue_date, "15.03.2012");
        assert.deepEqual(
          fs.readFileSync(document.file_path),
          fs.readFileSync(path.join(clientFolder, "Паспорт скан.png")),
        );
        // The listed token was spent by the import.
        const again = await invokeFromPage(driver, "import_and_ocr", args);
        assert.equal(again.err, "токен недействителен или уже использован");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("while a slow recogniser runs the window answers and an autosave is written after the import", async () => {
  const { folders, clientFolder } = await foldersWithScan();
  // A recogniser that says when it starts and then holds until the test lets it go on to the
  // real one: the import runs for as long as the scenario needs, however fast the machine.
  const slow = path.join(folders.root, "slow-tesseract");
  const started = path.join(folders.root, "recogniser-started");
  const release = path.join(folders.root, "recogniser-released");
  fs.writeFileSync(
    slow,
    `#!/bin/sh\ntouch '${started}'\nuntil [ -e '${release}' ]; do sleep 0.05; done\n` +
      'exec /usr/bin/tesseract "$@"\n',
    { mode: 0o755 },
  );
  folders.env.TESSERACT_PATH = slow;
  try {
    await runScenario(
      "import-slow-recogniser",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        await waitForPage(driver);
        const args = await clientWithListedScan(driver, clientFolder);

        // Start the import and, once its recogniser runs, the card's autosave; note the order of
        // answers.
        await driver.executeScript(
          `window.__answers = [];
           window.__import = window.__VELLUMARK__.invoke("import_and_ocr", arguments[0]).then(
             (r) => (window.__answers.push("import"), r), (e) => (window.__answers.push("import failed"), e));`,
          args,
        );
        await waitForFile(started, 60_000);
        await driver.executeScript(
          `window.__save = window.__VELLUMARK__.invoke("upsert_client", arguments[0]).then(
             () => window.__answers.push("save"), () => window.__answers.push("save failed"));`,
          {
            input: {
              id: "c1",
              stage: "documents",
              profile: { name: clientName, phone: "+7 912 000-11-22" },
            },
          },
        );
        // The window answers its driver while recognition still runs: a window whose main loop
        // waited for the import would answer only after it.
        assert.deepEqual(await driver.executeScript("return window.__answers;"), []);
        await driver.takeScreenshot();
        assert.deepEqual(
          await driver.executeScript("window.scrollTo(0, 0); return window.__answers;"),
          [],
          "the window answered only after the import",
        );
        fs.writeFileSync(release, "");

        await driver.wait(
          () => driver.executeScript("return window.__answers.length === 2;"),
          110_000,
          "both answers",
        );
        assert.deepEqual(await driver.executeScript("return window.__answers;"), [
          "import",
          "save",
        ]);
        const imported = await driver.executeAsyncScript("arguments[0](window.__import);");
        assert.equal(imported.document.ocr_status, "done", JSON.stringify(imported));
        assert.equal(imported.extracted.passport_series, "4509 123456");
        assert.equal(imported.ocr_engine, slow);

        const clients = await storedClients(driver);
        assert.equal(clients.length, 1);
        assert.equal(clients[0].stage, "documents");
        assert.equal(clients[0].profile.name, clientName);

        // The board shows the saved card after a reload.
        await reloadPage(driver);
        await waitForText(driver, clientName);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
