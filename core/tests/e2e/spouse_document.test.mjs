// A spouse's passport, named so, found in the folder of a client whose card has no participants
// and recognised by the real Tesseract: the card lists it as the borrower's and says why it
// filled none of the borrower's fields, the card as stored holds none of its values, and
// "Принять из OCR" offers them; only the broker's click on the offer writes them, marked for
// checking.

import assert from "node:assert/strict";
import { test } from "node:test";

import {
  allowRecognitionTime,
  every,
  fieldMarks,
  offer,
  offerSelector,
  scanOnNewCard,
  shownValues,
  untilStored,
} from "./card_page.mjs";
import { catalogueFields } from "./catalogue.mjs";
import {
  clickWhenShown,
  css,
  screenshot,
  showInMiddle,
  toastScreenshot,
  waitForText,
} from "./page.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const name = "Волкова Ирина Петровна";
const spouseFile = "Паспорт супруги.jpg";
// What the spouse's passport gives, as the card writes it.
const fromPassport = {
  passport_series: "45 09 123456",
  passport_code: "770-093",
  passport_issue_date: "15.03.2012",
  inn: "500100732259",
  snils: "112-233-445 95",
};
const passportKeys = Object.keys(fromPassport);
const imported = `Импортирован «${spouseFile}» — Распознано`;

test("a spouse's passport on a card without participants fills nothing of the borrower's and offers its values", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const labels = Object.fromEntries((await catalogueFields()).map((f) => [f.id, f.label]));
  try {
    await runScenario(
      "spouse-document",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        await scanOnNewCard(driver, clientsRoot, {
          name,
          folderName: "Волкова И.П",
          kind: "passport-jpg",
          file: spouseFile,
        });

        // The notice says why the borrower's fields stay empty, and where the values wait.
        await waitForText(
          driver,
          `«${spouseFile}» — по имени файла документ супруга(-и), а созаёмщика в карточке нет. ` +
            "Поля заёмщика не заполнены: проверьте значения и примите нужные кнопкой «Принять из OCR».",
          30_000,
        );
        await toastScreenshot(driver, "spouse-document-notice");

        // Stored: the document, the borrower's, with the passport's values in it, and none of
        // them in the borrower's values.
        const stored = await untilStored(
          driver,
          name,
          (profile) => profile.history?.some((h) => h.text === imported),
          "the card with the spouse's passport was not saved",
        );
        const [doc] = stored.docs;
        assert.equal(doc.role, "borrower");
        assert.equal(doc.personRef, undefined);
        assert.equal(doc.extracted.passport_series, "4509 123456", doc.ocrText);
        for (const key of ["passport_code", "passport_issue_date", "inn", "snils"]) {
          assert.equal(doc.extracted[key], fromPassport[key], doc.ocrText);
        }
        for (const key of passportKeys) assert.equal(stored.values?.[key] ?? "", "", key);
        assert.equal(stored.fromDocuments, undefined);
        // The history tells of the import, and of no field filled.
        const history = stored.history.map((h) => h.text);
        assert.equal(history.at(-1), imported, history.join("\n"));
        assert.ok(!history.some((text) => text.startsWith("Авто-подстановка")), history.join("\n"));

        // The card shows the borrower's passport block empty, and the offer of every value found.
        assert.deepEqual(await shownValues(driver, passportKeys), every(passportKeys, ""));
        assert.deepEqual(await fieldMarks(driver, passportKeys), every(passportKeys, "yellow"));
        // Every value found is offered (in the order the reply gave them, which storing the card
        // does not keep).
        const offered = (await offer(driver))?.match(/^Принять из OCR: (.*)$/)?.[1].split(", ");
        assert.deepEqual(offered?.sort(), passportKeys.map((key) => labels[key]).sort());
        await showInMiddle(driver, offerSelector);
        await screenshot(driver, "spouse-document-offer");

        // The broker, having checked them, takes them: now they are the borrower's, blue.
        await clickWhenShown(driver, css(offerSelector), "the offer is not there");
        await waitForText(driver, `Принято полей: ${passportKeys.length}`);
        assert.deepEqual(await shownValues(driver, passportKeys), fromPassport);
        assert.deepEqual(await fieldMarks(driver, passportKeys), every(passportKeys, "document"));
        await until(async () => (await offer(driver)) === null, "the offer stayed once taken");
        await untilStored(
          driver,
          name,
          (profile) => profile.values?.inn === fromPassport.inn,
          "the values taken were not saved",
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
