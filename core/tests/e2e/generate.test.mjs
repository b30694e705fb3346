// The generation page in the real window, reached from the board's card through the client card: a
// package for two banks with a filled card gives two PDF forms in the client's output folder, which
// pdftotext reads, a toast with their count, the folder shown by the desktop's file manager (a
// stand-in on a private session bus), the client on "Пакет готов" and the history line; a bank
// with a missing field gives a draft and the stage stays; a client already approved stays
// approved. Without a program for folders the page says why the forms' folder did not open, and
// the БСПБ form prints the passport's series and number apart and the income in thousands, as its
// rows ask. "Печать всего пакета" prints the package on the chosen queue of a private CUPS server
// through the window's print dialog, the copy its button names: the marked one built for a check,
// then the bank's without a mark. The package is exported into a folder chosen in the
// program's folder dialog, again over the same files, and after a restart into the same folder
// once the broker confirms it; two namesakes exported into one folder get a folder each, and a
// second export of one replaces only its own files. Built in both formats into one folder, the package for the bank
// keeps its files beside the marked copy's, and the forms print the values as brokers type them
// in the part, unit or one line each row asks.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";

import { seedInput } from "./card_page.mjs";
import { connectedBanks } from "./catalogue.mjs";
import { defaultPrinter, startCupsServer } from "./cups.mjs";
import { withoutDesktopPrograms, withPrivateDesktop } from "./desktop.mjs";
import { chooseFolderInDialog, printInDialog } from "./dialogs.mjs";
import { filledValues } from "./fixtures.mjs";
import {
  button,
  clickWhenShown,
  css,
  frameText,
  inFrame,
  invokeFromPage,
  settledScreenshot,
  showInMiddle,
  toastScreenshot,
  waitFor,
  waitForPage,
  waitForText,
} from "./page.mjs";
import {
  boardColumnOf,
  closeDialog,
  openFromSidebar,
  openGenerationPage,
  storeClients,
  storedClients,
  waitForNoFolderProgramNotice,
} from "./page_steps.mjs";
import { dataFolder, execFileAsync, makeFolders } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until, untilFilesAtRest, waitForLines } from "./waiting.mjs";

const profile = (name, values) => ({
  name,
  phone: "+7 (912) 000-11-22",
  object: "квартира, вторичный рынок, г. Екатеринбург",
  values,
  history: [],
  updatedTs: Date.now(),
});

/** The stored client as list_clients gives it. */
async function storedClient(driver, id) {
  return (await storedClients(driver)).find((client) => client.id === id);
}

const historyOf = async (driver, id) =>
  ((await storedClient(driver, id)).profile.history ?? []).map((h) => h.text);

/**
 * The files of an export's folder by name with their inodes, once the folder is at rest (no write
 * under way in it) and `accept` takes them; `what` names the failure.
 */
const exportedFiles = (folder, accept = () => true, what = `${folder} did not come to rest`) =>
  untilFilesAtRest(folder, accept, what);

/** Whether every one of the files `before` has been written anew in the files `now`. */
const writtenAnew = (before) => (now) =>
  Object.keys(before).every((name) => now[name] !== undefined && now[name] !== before[name]);

/**
 * Binds the folder `chosen` (named "broker-docs") through the page's button and the program's
 * folder dialog, with "Открыть папку" off: the forms' folder is not what these scenarios are about.
 */
async function bindFolder(driver, folders, chosen) {
  await driver.findElement({ xpath: "//label[normalize-space()='Открыть папку']/input" }).click();
  await driver.findElement(button("Привязать папку…")).click();
  await chooseFolderInDialog(folders.env, chosen);
  await waitForText(driver, "Папка привязана: broker-docs");
}

async function pdfText(file) {
  return (await execFileAsync("pdftotext", ["-layout", file, "-"])).stdout.replace(/[ \t]+/g, " ");
}

test("a package for two banks: two PDF forms, their toast, their folder shown, the client moved to Пакет готов", async () => {
  // The page offers every bank whose form the program carries a pack of.
  const offered = (await connectedBanks()).length;
  await withPrivateDesktop(async (folders, fileManagerCalls) => {
    const outputs = path.join(dataFolder(folders), "outputs", "c1");
    await runScenario(
      "generate-two-banks-board",
      async ({ driver }) => {
        await waitForPage(driver);
        await storeClients(driver, [
          { id: "c1", stage: "documents", profile: profile("Лебедев Павел Ильич", filledValues) },
        ]);
        await openGenerationPage(driver, "Лебедев Павел Ильич", ["Сбербанк", "ВТБ"]);
        await waitForText(driver, `выбрано 2 из ${offered}`);
        await waitForText(driver, "Печать всего пакета (4 файлов)");

        await driver.findElement(css("button.stamp")).click();
        await waitForText(driver, "PDF-бланков сохранено: 2");
        await waitForText(driver, "blank-sber.pdf, blank-vtb.pdf");
        await waitForText(driver, "Клиент перемещён в колонку «Пакет готов».");
        assert.deepEqual(fs.readdirSync(outputs).sort(), ["blank-sber.pdf", "blank-vtb.pdf"]);
        // The folder of the forms, cut from the path the core answered, reaches the file manager.
        assert.equal(
          await waitForLines(fileManagerCalls),
          `ShowFolders ${pathToFileURL(outputs).href}\n`,
        );
        for (const [file, bank] of [
          ["blank-sber.pdf", "Сбербанк"],
          ["blank-vtb.pdf", "ВТБ"],
        ]) {
          const text = await pdfText(path.join(outputs, file));
          assert.match(text, new RegExp(bank));
          assert.match(text, /Анкета заёмщика/);
          assert.match(text, /Лебедев Павел Ильич/);
          assert.match(text, /ООО «Уральская строительная компания»/);
          assert.match(text, /667101234567/);
        }
        await until(
          async () => (await storedClient(driver, "c1")).stage === "pack_ready",
          "the stage was not stored",
        );
        await until(
          async () =>
            (await historyOf(driver, "c1")).includes(
              "Пакет сформирован: 4 документов для 2 банков",
            ),
          "the history line was not stored",
        );
        assert.deepEqual((await historyOf(driver, "c1")).slice(-2), [
          "Этап «Документы» → «Пакет готов»",
          "Пакет сформирован: 4 документов для 2 банков",
        ]);
        const audit = await invokeFromPage(driver, "list_audit_events", { clientId: "c1" });
        assert.deepEqual(
          audit.ok.map((e) => [e.action, JSON.parse(e.details).stage]),
          [["stage_changed", "pack_ready"]],
        );
        await driver.executeScript("document.querySelector('main > div').scrollTo(0, 0);");
        await settledScreenshot(driver, "generate-built");

        // The preview of the first document, as the broker reads it.
        await driver
          .findElement({
            xpath: "//li[@data-bank-id='sber']//button[contains(., 'Анкета заёмщика')]",
          })
          .click();
        await waitFor(
          driver,
          "[role=dialog] iframe[sandbox='']",
          "the preview did not open as a sandboxed frame",
        );
        await until(
          async () =>
            (await frameText(driver, "[role=dialog] iframe")).includes("Лебедев Павел Ильич"),
          "the preview did not show the anketa",
        );
        await settledScreenshot(driver, "generate-preview");
        await closeDialog(driver);

        // The board shows the move.
        await openFromSidebar(driver, "Канбан", "Лебедев Павел Ильич");
        await until(
          async () => (await boardColumnOf(driver, "Лебедев Павел Ильич")) === "pack_ready",
          "the board does not show the client on Пакет готов",
        );
      },
      folders,
    );
  });
});

test("a bank without a required value gives a draft, and a deal further on keeps its stage", async () => {
  const lacking = { ...filledValues };
  delete lacking.birth_place; // asked for by Сбербанк and ВТБ
  await withPrivateDesktop(async (folders) => {
    await runScenario(
      "generate-draft-last-screen",
      async ({ driver }) => {
        await waitForPage(driver);
        await storeClients(driver, [
          { id: "c2", stage: "approved", profile: profile("Орлова Анна Сергеевна", filledValues) },
          { id: "c1", stage: "new", profile: profile("Ким Олег Викторович", lacking) },
        ]);

        await openGenerationPage(driver, "Орлова Анна Сергеевна", ["ВТБ"]);
        await driver.findElement(css("button.stamp")).click();
        await waitForText(driver, "PDF-бланков сохранено: 1");
        await waitForText(driver, "Клиент остаётся на этапе «Одобрено».");
        await until(
          async () =>
            (await historyOf(driver, "c2")).includes(
              "Пакет сформирован: 2 документов для 1 банков",
            ),
          "the history line of the approved client was not stored",
        );
        assert.equal((await storedClient(driver, "c2")).stage, "approved");

        await openGenerationPage(driver, "Ким Олег Викторович", ["БСПБ", "ВТБ"]);
        await waitForText(driver, "у 1 выбранных банков не все данные заполнены");
        await driver.findElement(css("button.stamp")).click();
        await waitForText(driver, "Черновой пакет — этап «Пакет готов» не выставлен");
        await waitForText(driver, "PDF-бланков сохранено: 2");
        await waitForText(
          driver,
          "Обязательные поля не заполнены — этап «Пакет готов» не выставлен.",
        );
        const draftLine =
          "Черновой пакет: 4 документов для 2 банков — обязательные поля не заполнены, этап «Пакет готов» не выставлен";
        await until(
          async () => (await historyOf(driver, "c1")).includes(draftLine),
          "the draft's history line",
        );
        assert.equal((await storedClient(driver, "c1")).stage, "new");
        await driver.executeScript(
          "document.querySelector('[data-testid=build-result]').scrollIntoView({ block: 'end' });",
        );
        await settledScreenshot(driver, "generate-draft");
      },
      folders,
    );
  });
});

test("without a program for folders the page says the forms' folder did not open, and the БСПБ form prints each row as it asks", async () => {
  const folders = withoutDesktopPrograms(makeFolders());
  const outputs = path.join(dataFolder(folders), "outputs", "c1");
  // The passport as the recognition writes it, the income as it reads a month's pay.
  const values = {
    ...filledValues,
    passport_series: "4518 123456",
    income: "185 000 ₽/мес",
  };
  try {
    await runScenario(
      "generate-folder-not-opened",
      async ({ driver }) => {
        await waitForPage(driver);
        await storeClients(driver, [
          {
            id: "c1",
            stage: "documents",
            profile: profile("Лебедев Павел Ильич", values),
          },
        ]);
        await openGenerationPage(driver, "Лебедев Павел Ильич", ["БСПБ"]);
        assert.equal(
          await driver
            .findElement({
              xpath: "//label[normalize-space()='Открыть папку']/input",
            })
            .isSelected(),
          true,
        );
        await driver.findElement(css("button.stamp")).click();
        await waitForText(driver, "PDF-бланков сохранено: 1");
        await waitForNoFolderProgramNotice(driver);
        await toastScreenshot(driver, "generate-folder-not-opened");

        // The form the bank reads: the passport's series and number each in its own row, the
        // month's income in thousands under the section that asks thousands.
        const text = await pdfText(path.join(outputs, "blank-bspb.pdf"));
        assert.match(text, /Паспорт: серия 45 18\n/);
        assert.match(text, /Паспорт: номер 123456\n/);
        assert.match(text, /ТЫС\. РУБ\./);
        assert.match(text, /По основному месту работы 185\n/);
        assert.doesNotMatch(text, /4518 123456|185 000/);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

const printButtonSelector = "button[data-copy]";

/** The words of the print button as it shows them, its two lines joined by " · ". */
const printButtonWords = (driver) =>
  driver.executeScript(
    `return [...document.querySelector(arguments[0]).children]
       .map((line) => line.innerText.trim()).join(" · ");`,
    printButtonSelector,
  );

// What only the marked copy prints: its rows' marks and its legends.
const checkMarks =
  /нет данных — уточнить у клиента|подставлено — проверить|жёлтое — нет данных|проверить перед печатью/;

test("the package prints as one job on the chosen queue through the window's print dialog, the copy its button names: the marked one built for a check, then the bank's", async () => {
  const cups = await startCupsServer();
  const folders = makeFolders();
  Object.assign(folders.env, cups.env);
  const userDefault = () => defaultPrinter(folders.env);
  // A card still lacking a value, as a package for a check is made: its row is marked in the check.
  const lacking = { ...filledValues };
  delete lacking.birth_place;
  const printed = [];
  try {
    const before = await userDefault();
    // Prints through the button, once it says `words`, and gives the text of the job that arrives.
    const printPackage = async (driver, words) => {
      let said = "";
      await until(
        async () => (said = await printButtonWords(driver)) === words,
        () => `the print button says "${said}", not "${words}"`,
      );
      await clickWhenShown(driver, css(printButtonSelector), "the print button");
      await printInDialog(folders.env);
      const jobs = await until(
        () => cups.jobs().length === printed.length + 1 && cups.jobs(),
        "no job arrived on Archive_PDF",
        60_000,
      );
      const job = path.join(cups.capture, jobs.at(-1));
      assert.match(jobs.at(-1), /^Archive_PDF-\d+$/);
      const info = (await execFileAsync("pdfinfo", [job])).stdout;
      assert.ok(Number(info.match(/Pages:\s+(\d+)/)[1]) >= 4, info);
      const text = (await execFileAsync("pdftotext", [job, "-"])).stdout.replace(/\s+/g, " ");
      printed.push(text);
      await until(
        async () => (await userDefault()) === before,
        "the default printer was not restored",
        30_000,
      );
      return text;
    };
    await runScenario(
      "generate-print",
      async ({ driver }) => {
        await waitForPage(driver);
        assert.deepEqual(
          await invokeFromPage(driver, "set_setting", { key: "printer", value: "Archive_PDF" }),
          { ok: null },
        );
        await storeClients(driver, [
          { id: "c1", stage: "documents", profile: profile("Лебедев Павел Ильич", lacking) },
        ]);
        await openGenerationPage(driver, "Лебедев Павел Ильич", ["Сбербанк", "ВТБ"]);
        // The forms' folder is not what this scenario is about.
        await driver
          .findElement({ xpath: "//label[normalize-space()='Открыть папку']/input" })
          .click();
        // Builds the package in the format `format`, keeps a screenshot of the print button as
        // `shot` and prints once the button says `words`; gives the job's text.
        let builds = 0;
        const buildAndPrint = async (format, shot, words) => {
          await driver.findElement(button(format)).click();
          await driver.findElement(css("button.stamp")).click();
          builds += 1;
          await until(
            async () =>
              (await historyOf(driver, "c1")).filter((line) => line.startsWith("Черновой пакет: 4"))
                .length === builds,
            `the package "${format}" was not built`,
          );
          await showInMiddle(driver, printButtonSelector);
          await settledScreenshot(driver, shot);
          return printPackage(driver, words);
        };

        // The marked copy, for a check.
        const marked = await buildAndPrint(
          "С пометками — для проверки",
          "generate-print-marked",
          "Печать всего пакета (4 файлов) · экземпляр с пометками — для проверки",
        );
        assert.match(marked, checkMarks);

        // Then the bank's, built again in the bank's format.
        const forBank = await buildAndPrint(
          "Веллумарк — для банка",
          "generate-print-bank",
          "Печать всего пакета (4 файлов) · экземпляр для банка",
        );
        assert.doesNotMatch(forBank, checkMarks);
        for (const expected of [
          /Сбербанк/,
          /ВТБ/,
          /Заявка на предоставление ипотечного кредита/,
          /Лебедев Павел Ильич/,
          /даю согласие ВТБ/,
        ]) {
          assert.match(forBank, expected);
        }
      },
      folders,
    );
    assert.equal(cups.jobs().length, 2, cups.jobs().join(", "));
  } finally {
    await cups.stop();
    folders.remove();
  }
});

test("the package goes into a folder chosen in the folder dialog, again over the same files, and after a restart once the broker confirms it", async () => {
  const folders = makeFolders();
  // Typed into the dialog, so in letters the keyboard of the test's display types surely.
  const chosen = path.join(folders.root, "broker-docs");
  const exported = path.join(chosen, "Клиенты_Лебедев П.И. №c1");
  fs.mkdirSync(chosen);
  const files = (accept, what) => exportedFiles(exported, accept, what);
  try {
    let first;
    await runScenario(
      "generate-folder-export",
      async ({ driver }) => {
        await waitForPage(driver);
        await storeClients(driver, [
          { id: "c1", stage: "documents", profile: profile("Лебедев Павел Ильич", filledValues) },
        ]);
        await openGenerationPage(driver, "Лебедев Павел Ильич", ["ВТБ"]);
        await bindFolder(driver, folders, chosen);
        await driver.findElement(css("button.stamp")).click();
        await waitForText(driver, "Пакет записан в папку «Клиенты_Лебедев П.И. №c1»: 2 файлов");
        await waitForText(driver, "broker-docs/Клиенты_Лебедев П.И. №c1 — 2 файлов");
        first = await files();
        assert.equal(Object.keys(first).length, 2, Object.keys(first).join(", "));
        for (const name of Object.keys(first)) {
          assert.match(name, /^Lebedev_VTB_.*\.html$/);
          const html = fs.readFileSync(path.join(exported, name), "utf8");
          assert.match(html, /^<!doctype html>/i);
          assert.match(html, /Лебедев Павел Ильич/);
        }
        await driver.executeScript("document.querySelector('main > div').scrollTo(0, 0);");
        await settledScreenshot(driver, "generate-folder-export");

        // Built again: the same files, each written anew, nothing else beside them.
        await driver.findElement(css("button.stamp")).click();
        const second = await files(
          writtenAnew(first),
          "the second export did not write the files again",
        );
        assert.deepEqual(Object.keys(second), Object.keys(first));
        await waitForText(driver, "Пакет записан в папку «Клиенты_Лебедев П.И. №c1»: 2 файлов");
        assert.deepEqual(fs.readdirSync(chosen), ["Клиенты_Лебедев П.И. №c1"]);
      },
      folders,
    );
    // After a restart the folder is still bound, its write access waiting for the broker's click.
    await runScenario(
      "generate-folder-confirm",
      async ({ driver }) => {
        await waitForPage(driver);
        await openGenerationPage(driver, "Лебедев Павел Ильич", ["ВТБ"]);
        await waitForText(
          driver,
          "Папка «broker-docs» привязана ранее — подтвердите доступ после перезагрузки.",
        );
        await driver.executeScript("document.querySelector('main > div').scrollTo(0, 0);");
        await settledScreenshot(driver, "generate-folder-awaiting");
        await driver.findElement(button("Подтвердить доступ")).click();
        await waitForText(driver, "Доступ к папке «broker-docs» подтверждён");
        const before = await files();
        await driver.findElement(css("button.stamp")).click();
        await files(
          writtenAnew(before),
          "the export after the restart did not write the files again",
        );
        await waitForText(driver, "Пакет записан в папку «Клиенты_Лебедев П.И. №c1»: 2 файлов");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("two namesakes exported into one bound folder: each package in a folder of its own, a second export replacing only its own files", async () => {
  const folders = makeFolders();
  const chosen = path.join(folders.root, "broker-docs");
  fs.mkdirSync(chosen);
  // One surname and the same initials: only the end of each card's id tells their folders apart.
  const clients = [
    { id: "c1765780000123", name: "Иванов Иван Иванович", folder: "Клиенты_Иванов И.И. №000123" },
    { id: "c1765781234567", name: "Иванов Илья Ильич", folder: "Клиенты_Иванов И.И. №234567" },
  ];
  const [ivan, ilya] = clients;
  const folderNames = clients.map((client) => client.folder).sort();
  const files = (client) => exportedFiles(path.join(chosen, client.folder));
  const textOf = (client, name) => fs.readFileSync(path.join(chosen, client.folder, name), "utf8");
  // Builds the client's package for ВТБ into the bound folder, "Открыть папку" off; gives the files.
  const exportPackage = async (driver, client) => {
    await openGenerationPage(driver, client.name, ["ВТБ"]);
    await waitForText(driver, `Пакет клиента — в папку «${client.folder}»`);
    const openFolder = await driver.findElement({
      xpath: "//label[normalize-space()='Открыть папку']/input",
    });
    if (await openFolder.isSelected()) await openFolder.click();
    await driver.findElement(css("button.stamp")).click();
    await waitForText(driver, `Пакет записан в папку «${client.folder}»: 2 файлов`);
    // The result line is this fresh page's own (an earlier export's notice may still show): it
    // shows once every file is written.
    await waitForText(driver, `broker-docs/${client.folder} — 2 файлов`);
    return files(client);
  };
  try {
    await runScenario(
      "generate-namesakes",
      async ({ driver }) => {
        await waitForPage(driver);
        await storeClients(
          driver,
          clients.map(({ id, name }) => ({
            id,
            stage: "documents",
            profile: profile(name, filledValues),
          })),
        );
        await openGenerationPage(driver, ivan.name, ["ВТБ"]);
        await bindFolder(driver, folders, chosen);
        const ivanFirst = await exportPackage(driver, ivan);
        const ilyaFirst = await exportPackage(driver, ilya);
        await driver.executeScript("document.querySelector('main > div').scrollTo(0, 0);");
        await toastScreenshot(driver, "generate-namesakes-notice");
        await showInMiddle(driver, "[data-testid=build-result]");
        await settledScreenshot(driver, "generate-namesakes-result");

        // Both packages are there, under the same file names, each with its own client's forms.
        assert.deepEqual(fs.readdirSync(chosen).sort(), folderNames);
        assert.equal(Object.keys(ivanFirst).length, 2);
        assert.deepEqual(Object.keys(ilyaFirst), Object.keys(ivanFirst));
        assert.deepEqual(
          await files(ivan),
          ivanFirst,
          "the namesake's export touched the first package",
        );
        for (const name of Object.keys(ivanFirst)) {
          assert.match(name, /^Ivanov_VTB_.*\.html$/);
          assert.match(textOf(ivan, name), /Иванов Иван Иванович/);
          assert.doesNotMatch(textOf(ivan, name), /Иванов Илья Ильич/);
          assert.match(textOf(ilya, name), /Иванов Илья Ильич/);
          assert.doesNotMatch(textOf(ilya, name), /Иванов Иван Иванович/);
        }

        // The first client's package again: its own files written anew, the namesake's left alone.
        const ivanSecond = await exportPackage(driver, ivan);
        assert.deepEqual(Object.keys(ivanSecond), Object.keys(ivanFirst));
        for (const name of Object.keys(ivanFirst))
          assert.notEqual(ivanSecond[name], ivanFirst[name], `${name} was not written again`);
        assert.deepEqual(
          await files(ilya),
          ilyaFirst,
          "the second export touched the namesake's package",
        );
        assert.deepEqual(fs.readdirSync(chosen).sort(), folderNames);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

/** Opens the bank's document titled `title` in the preview and keeps a screenshot at each text. */
async function lookAtDocument(driver, bankId, title, shots) {
  await driver
    .findElement({
      xpath: `//li[@data-bank-id='${bankId}']//button[contains(., '${title}')]`,
    })
    .click();
  await waitFor(driver, "[role=dialog] iframe", "the preview did not open");
  for (const [name, text] of shots) {
    await until(
      async () => (await frameText(driver, "[role=dialog] iframe")).includes(text),
      `the preview of ${title} does not show ${text}`,
    );
    await inFrame(
      driver,
      "[role=dialog] iframe",
      `[...document.querySelectorAll("h3, td, p")]
         .find((e) => e.textContent.includes(${JSON.stringify(text)}))
         .scrollIntoView({ block: "start" });`,
    );
    await settledScreenshot(driver, name);
  }
  await closeDialog(driver);
}

test("both formats built into one bound folder: the bank's files keep their names beside the marked copy's, and every row prints what the card holds", async () => {
  const folders = makeFolders();
  const chosen = path.join(folders.root, "broker-docs");
  const exported = path.join(chosen, "Клиенты_Соколов А.В. №c1");
  const outputs = path.join(dataFolder(folders), "outputs", "c1");
  fs.mkdirSync(chosen);
  // A new card, its object still the placeholder, with values the broker typed in the forms
  // brokers type: the passport with "№", the term in years and months, the income with its word.
  const values = {
    ...filledValues,
    passport_series: "45 18 № 123456",
    credit_term: "20 лет 6 мес.",
    income: "185 000 рублей",
    reg_index: "620014",
  };
  const registration = "620014, Свердловская область, Екатеринбург, ул. Малышева, д. 51, кв. 17";
  const files = (accept, what) => exportedFiles(exported, accept, what);
  const tkbRow = { xpath: "//li[@data-bank-id='tkb']//span[normalize-space()='ТКБ']" };
  const expandTkb = (driver) => driver.findElement(tkbRow).click();
  try {
    await runScenario(
      "generate-both-formats",
      async ({ driver }) => {
        await waitForPage(driver);
        await storeClients(driver, [
          seedInput("c1", {
            ...profile("Соколов Андрей Викторович", values),
            object: "объект не указан",
          }),
        ]);
        await openGenerationPage(driver, "Соколов Андрей Викторович", ["ТКБ", "БСПБ"]);
        // Every row reads what the broker typed: nothing to check, both banks ready.
        for (const bank of ["tkb", "bspb"])
          await waitFor(driver, `li[data-bank-id=${bank}] .badge-green`, `${bank} is not ready`);
        await bindFolder(driver, folders, chosen);

        // The package for the bank.
        await driver.findElement(css("button.stamp")).click();
        await waitForText(driver, "broker-docs/Клиенты_Соколов А.В. №c1 — 4 файлов");
        const forBank = await files();
        const bankNames = Object.keys(forBank);
        assert.equal(bankNames.length, 4, bankNames.join(", "));
        for (const name of bankNames) {
          assert.match(name, /^Sokolov_(TKB|BSPB)_.*\.html$/);
          assert.doesNotMatch(name, /dlya_proverki/);
          const html = fs.readFileSync(path.join(exported, name), "utf8");
          assert.doesNotMatch(
            html,
            /class="mark-note"|class="legend"|объект не указан|20___/,
            name,
          );
        }
        const tkbForm = fs.readFileSync(
          path.join(exported, "Sokolov_TKB_Anketa_zaemschika_polnaya_.html"),
          "utf8",
        );
        for (const [label, value] of [
          ["Объект кредитования", ""],
          ["Адрес регистрации по месту жительства", registration],
          ["Срок кредита", "20 лет 6 мес."],
          ["СЕРИЯ", "45 18"],
          ["НОМЕР", "123456"],
        ])
          assert.ok(tkbForm.includes(`${label}</td><td class="fvalue">${value}</td>`), label);

        // The forms as PDF files say the same, as pdftotext reads them.
        await waitForText(driver, "PDF-бланков сохранено: 2");
        const tkbPdf = await pdfText(path.join(outputs, "blank-tkb.pdf"));
        assert.match(tkbPdf, /СЕРИЯ 45 18\n/);
        assert.match(tkbPdf, /НОМЕР 123456\n/);
        // TKB's blank asks years: the months over whole years are written out.
        assert.match(tkbPdf, /Срок кредита 20 лет 6 мес\.\n/);
        const bspbPdf = await pdfText(path.join(outputs, "blank-bspb.pdf"));
        assert.match(bspbPdf, /Паспорт: серия 45 18\n/);
        assert.match(bspbPdf, /По основному месту работы 185\n/);
        // BSPB's blank asks the term in months: the years typed print as months, with their word
        // where the label does not name the unit.
        assert.match(bspbPdf, /Срок кредита 246 мес\.\n/);
        assert.doesNotMatch(bspbPdf, /185 000/);
        for (const text of [tkbPdf, bspbPdf]) {
          assert.match(text, /Адрес регистрации[^\n]* 620014, Свердловская/);
          assert.match(text, /Объект кредитования *\n/);
          assert.doesNotMatch(text, /объект не указан|№ 123456/);
        }

        await expandTkb(driver);
        await lookAtDocument(driver, "tkb", "Анкета заёмщика", [
          ["generate-form-tkb-applicant", "СВЕДЕНИЯ О ЗАЯВИТЕЛЕ"],
          ["generate-form-tkb-address", "Адрес регистрации по месту жительства"],
          ["generate-form-tkb-credit", "ПАРАМЕТРЫ ЗАПРАШИВАЕМОГО КРЕДИТА"],
          ["generate-form-tkb-consent-part", "СОГЛАСИЕ КЛИЕНТА"],
        ]);
        await lookAtDocument(driver, "tkb", "Согласие", [["generate-consent-tkb", "Я,"]]);

        // The marked copy, built into the same folder: files of its own beside the bank's, which
        // stay as they were written.
        await driver.findElement(button("С пометками — для проверки")).click();
        await driver.findElement(css("button.stamp")).click();
        const both = await files(
          (now) => Object.keys(now).length === 8,
          "the marked copy did not add files of its own",
        );
        for (const name of bankNames)
          assert.equal(both[name], forBank[name], `${name} was written again`);
        const marked = Object.keys(both).filter((name) => !bankNames.includes(name));
        assert.deepEqual(
          marked,
          bankNames.map((name) => name.replace(/(?<!_)_*\.html$/, "_dlya_proverki.html")).sort(),
        );
        for (const name of marked)
          assert.match(fs.readFileSync(path.join(exported, name), "utf8"), /class="legend"/);
        await expandTkb(driver);
        await lookAtDocument(driver, "tkb", "Анкета заёмщика", [
          ["generate-form-tkb-marked", "СВЕДЕНИЯ О ЗАЯВИТЕЛЕ"],
        ]);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
