// Printed documents and printing in the real window: the documents as their preview shows them,
// the printer switch around a print against a real CUPS server, WebKit's own print dialog on the
// switched printer with the job arriving on that queue, and the print root in the page while the
// window's print dialog is open.
//
// The scenarios load the document and printing modules into the page (page_modules.mjs) and
// call them there, over the real bridge and core.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { defaultPrinter, startCupsServer } from "./cups.mjs";
import { answerDialog, dialogTitles, printInDialog } from "./dialogs.mjs";
import { findWindow } from "./display.mjs";
import { invokeFromPage, waitForPage } from "./page.mjs";
import { loadPageModules } from "./page_modules.mjs";
import { execFileAsync, makeFolders } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const lebedev = {
  id: "c-1",
  stage: "documents",
  name: "Лебедев Павел Ильич",
  phone: "+7 (912) 000-11-22",
  object: "квартира, вторичный рынок, г. Екатеринбург",
  updated: "",
  updatedTs: 0,
  docs: [],
  bankStates: {},
  missing: {},
  values: {
    birth_date: "12.03.1985",
    passport_series: "65 04 123456",
    employer: "ООО «Уральская строительная компания»",
    position: "ведущий инженер-конструктор",
    income: "98 700 ₽/мес — расчёт из 2-НДФЛ",
    inn: "667101234567",
  },
  instances: [
    {
      id: "co_borrower-1",
      role: "co_borrower",
      name: "Лебедева Анна",
      values: { full_name: "Лебедева Анна Сергеевна" },
    },
  ],
  history: [],
};

test("the bank documents show whole in the real window, as their preview frames show them", async () => {
  await runScenario("printed-documents", async ({ driver }) => {
    await waitForPage(driver);
    await loadPageModules(driver);
    const names = await driver.executeScript(
      `const { bankCatalogue, documents } = window.__pageModules;
       const bank = (id) => bankCatalogue.bankCatalogue.find((b) => b.id === id);
       const docs = documents.buildPackage(arguments[0], [bank("vtb"), bank("metinv")], true);
       const shelf = document.createElement("div");
       shelf.id = "doc-shelf";
       shelf.style.cssText = "position:fixed;inset:0;z-index:1000;display:flex;gap:16px;padding:16px;background:#e9ecef";
       for (const doc of [docs[0], docs[4]]) {
         const frame = document.createElement("iframe");
         frame.title = doc.title;
         frame.style.cssText = "width:720px;height:100%;border:0;background:#fff;padding:0";
         frame.srcdoc = documents.wrapDocHtml(doc);
         shelf.appendChild(frame);
       }
       document.body.appendChild(shelf);
       return docs.map((d) => d.fileName);`,
      lebedev,
    );
    assert.equal(names.length, 5);
    assert.equal(new Set(names).size, 5, "every document has a file of its own");
    const frames = await until(
      () =>
        driver.executeScript(
          `const frames = [...document.querySelectorAll("#doc-shelf iframe")];
           if (!frames.every((f) => f.contentDocument?.readyState === "complete" && f.contentDocument.body?.childElementCount)) return null;
           return frames.map((f) => ({
             text: f.contentDocument.body.innerText,
             overflow: f.contentDocument.documentElement.scrollWidth > f.contentDocument.documentElement.clientWidth,
             font: getComputedStyle(f.contentDocument.body).fontFamily,
           }));`,
        ),
      "the document frames did not load",
    );
    const [anketa, consent] = frames;
    assert.match(anketa.text, /АНКЕТА ЗАЁМЩИКА/);
    assert.match(anketa.text, /1\. ФИО\s+Лебедев Павел Ильич/);
    assert.match(anketa.text, /ООО «Уральская строительная компания»/);
    assert.match(anketa.text, /СОЗАЁМЩИК — Лебедева Анна Сергеевна/);
    assert.match(consent.text, /приложение к анкете · согласие 2/);
    assert.match(consent.text, /даю согласие Металлинвестбанк на обработку/);
    for (const frame of frames) {
      assert.equal(frame.overflow, false, "a document is wider than its page");
      assert.match(frame.font, /Times New Roman/);
    }
  });
});

/** Runs the print-dialog helper; resolves when it has printed "dialog". */
function startPrintDialog(env, text) {
  const child = spawn(process.env.VELLUMARK_PRINT_DIALOG, [text], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  let out = "";
  child.stdout.on("data", (chunk) => (out += chunk));
  const ended = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  return { output: () => out, ended, stop: () => child.exitCode === null && child.kill("SIGTERM") };
}

/** Prints a page through WebKit's dialog as a person pressing Return; resolves with its output. */
async function printThroughDialog(env, text) {
  const dialog = startPrintDialog(env, text);
  try {
    // Let the dialog finish asking the print server for its printers, then print.
    await printInDialog(env);
    await until(() => /printed|failed|cancelled/.test(dialog.output()), "the print did not end");
    return dialog.output();
  } finally {
    dialog.stop();
  }
}

test("a print switches to the chosen printer, whose queue WebKit's dialog prints on, and switches back", async () => {
  const cups = await startCupsServer();
  const folders = makeFolders();
  Object.assign(folders.env, cups.env);
  const lpoptions = path.join(folders.env.HOME, ".cups", "lpoptions");
  const userDefault = () => defaultPrinter(folders.env);
  const defaultIn = (list) => list.ok.find((p) => p.is_default)?.name;
  try {
    await runScenario(
      "printing-switches-printer",
      async ({ driver }) => {
        await waitForPage(driver);
        assert.ok((await invokeFromPage(driver, "initialize_storage", {})).ok);
        assert.deepEqual(
          await invokeFromPage(driver, "set_setting", { key: "printer", value: "Archive_PDF" }),
          {
            ok: null,
          },
        );
        assert.equal(defaultIn(await invokeFromPage(driver, "list_printers", {})), "Office_Laser");
        await loadPageModules(driver);

        // A print whose action waits until the test has printed through WebKit's dialog.
        await driver.executeScript(
          `window.__printDone = window.__pageModules.printing.withAppPrinter(
             () => new Promise((resume) => { window.__resumePrint = resume; }));`,
        );
        await until(
          async () =>
            defaultIn(await invokeFromPage(driver, "list_printers", {})) === "Archive_PDF",
          "the chosen printer did not become the default",
        );
        assert.equal(await userDefault(), "system default destination: Archive_PDF");

        assert.match(
          await printThroughDialog(folders.env, "Анкета заёмщика — Лебедев Павел Ильич"),
          /printer Archive_PDF\nprinted/,
        );
        const job = path.join(cups.capture, "Archive_PDF-1");
        await until(() => fs.existsSync(job), "no job arrived on Archive_PDF");
        assert.equal(fs.readFileSync(job).subarray(0, 5).toString(), "%PDF-");
        const { stdout: text } = await execFileAsync("pdftotext", [job, "-"]);
        assert.match(text.replace(/\s+/g, " "), /Анкета заёмщика — Лебедев Павел Ильич/);
        assert.deepEqual(fs.readdirSync(cups.capture), ["Archive_PDF-1"]);

        // The print ends: the server's default comes back without a pin in lpoptions.
        await driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           window.__resumePrint();
           window.__printDone.then(() => done(true), (e) => done(String(e)));`,
        );
        assert.equal(defaultIn(await invokeFromPage(driver, "list_printers", {})), "Office_Laser");
        assert.equal(await userDefault(), "system default destination: Office_Laser");
        assert.doesNotMatch(fs.readFileSync(lpoptions, "utf8"), /Default/);

        // The next print from the dialog goes to the server's default again.
        assert.match(
          await printThroughDialog(folders.env, "после печати"),
          /printer Office_Laser\nprinted/,
        );
        await until(
          () => fs.existsSync(path.join(cups.capture, "Office_Laser-2")),
          "no job on Office_Laser",
        );
      },
      folders,
    );
  } finally {
    await cups.stop();
    folders.remove();
  }
});

test("a print leaves the window's look alone while its dialog is open, and its print root goes when the dialog closes", async () => {
  const folders = makeFolders();
  try {
    await runScenario(
      "printing-window-look",
      async ({ driver }) => {
        await waitForPage(driver);
        await loadPageModules(driver);
        const before = await driver.executeScript(
          "return getComputedStyle(document.body).fontFamily;",
        );
        await driver.executeScript(
          `const { bankCatalogue, documents, printing } = window.__pageModules;
           const docs = documents.buildPackage(arguments[0], bankCatalogue.bankCatalogue.filter((b) => ["tkb", "psb"].includes(b.id)), false);
           window.__printed = printing.printDocuments(docs).then(() => "ended", (e) => String(e));`,
          lebedev,
        );
        // The window's own print dialog, over the page with its print root.
        await findWindow(dialogTitles.print, folders.env);
        const during = await driver.executeScript(
          `const root = document.getElementById(window.__pageModules.printing.PRINT_ROOT_ID);
           return {
             font: getComputedStyle(document.body).fontFamily,
             last: document.body.lastElementChild === root,
             pages: root ? root.querySelectorAll(".print-page").length : 0,
           };`,
        );
        assert.deepEqual(during, { font: before, last: true, pages: 4 });
        await answerDialog(dialogTitles.print, folders.env, [{ key: "Escape" }]);
        const ended = await driver.executeAsyncScript(
          "const done = arguments[arguments.length - 1]; window.__printed.then(done);",
        );
        assert.equal(ended, "ended");
        assert.equal(
          await driver.executeScript(
            "return document.getElementById(window.__pageModules.printing.PRINT_ROOT_ID);",
          ),
          null,
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
