// Bank packs in the real window, against a shelf of our own, named to the program as its server:
// the start-up sync brings a newer pack of one bank and a new bank with its blank form, the page
// announces them and the bank library shows them; the blank opens in the desktop's viewer from the
// cache; after a restart with one cached file edited, that bank falls back to its built-in pack
// while the others still load; readiness follows the downloaded pack's field set. A third pack the
// sync brings names a row unit this release does not know: the page refuses it, never announces
// it, and the library and the settings page say so and which form prints instead. Apart from the
// shelf: the library folds the large banks that take applications electronically into one group.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { builtInPack, catalogueBanks } from "./catalogue.mjs";
import { installRecordingHandler } from "./desktop.mjs";
import { css, screenshot, settle, waitFor, waitForPage, waitForText } from "./page.mjs";
import { loadPageModules } from "./page_modules.mjs";
import { openFromSidebar } from "./page_steps.mjs";
import { dataFolder, makeFolders, setTestServer, testSigningKey } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { startShelfServer } from "./shelf_server.mjs";
import { waitForFile } from "./waiting.mjs";

const signingKey = testSigningKey();
const builtInTkb = await builtInPack("tkb");
const builtInPsb = await builtInPack("psb");
const builtInSovcom = await builtInPack("sovcom");
// Newer than the pack the program carries, whatever version that has.
const newTkbVersion = `${builtInTkb.version}.1`;
// The newer tkb pack also asks for the place of birth.
const newTkb = {
  ...builtInTkb,
  version: newTkbVersion,
  edition: "от 15.12.2026",
  field_set: [...builtInTkb.field_set, "birth_place"],
};
const gpb = {
  bank_id: "gpb",
  version: "1.0",
  edition: "редакция 01.12.2026",
  source: "PDF «Анкета-заявление на ипотеку» с сайта банка",
  original: "originals/gpb.pdf",
  field_set: ["inn", "snils", "income"],
  instance: "name",
  sections: [
    {
      title: "Сведения о заёмщике",
      fields: [
        { label: "ФИО", field: "client.name" },
        { label: "ИНН", field: "inn" },
        { label: "СНИЛС", field: "snils" },
        { label: "Подпись заёмщика", field: null, note: "ставится от руки" },
      ],
    },
  ],
};
// Newer than the carried pack, with a row in a unit no release knows: the page refuses it whole.
const refusedSovcom = {
  ...builtInSovcom,
  version: `${builtInSovcom.version}.1`,
  sections: [
    ...builtInSovcom.sections,
    { title: "Срок", fields: [{ label: "Срок кредита", field: "credit_term", unit: "weeks" }] },
  ],
};
// What the library and the settings page say of it: why, and which form prints instead (two
// lines of the library's note, read as its text content).
const sovcomRefusal = [
  `Новая анкета с полки (пакет ${refusedSovcom.version}) не принята: «Срок кредита»: неизвестная единица «weeks».`,
  `Печатается прежняя анкета — пакет ${builtInSovcom.version}, встроенный в программу.`,
];
const gpbBlankName = "Анкета ГПБ.pdf";
const gpbBlank = "%PDF-1.4\n% анкета Газпромбанка\n%%EOF\n";

async function openBankLibrary(driver) {
  await openFromSidebar(driver, "Библиотека банков", "Анкеты и формы банков хранятся здесь.");
  assert.equal(
    await driver.findElement(css('a[title="Библиотека банков"]')).getAttribute("aria-current"),
    "page",
  );
}

/** Unfolds a bank's row (opening the electronic group first when the bank is in it). */
async function unfoldBank(driver, bankId) {
  if ((await driver.findElements(css(`[data-bank-id="${bankId}"]`))).length === 0) {
    await driver.findElement(css('[data-testid="electronic-group"] > button')).click();
  }
  const head = await driver.findElement(css(`[data-bank-id="${bankId}"] > button`));
  if ((await head.getAttribute("aria-expanded")) !== "true") await head.click();
  return driver.findElement(css(`[data-bank-id="${bankId}"]`));
}

const rowText = (driver, bankId) => driver.findElement(css(`[data-bank-id="${bankId}"]`)).getText();

test("the start-up sync brings packs and a blank that the library shows and opens; an edited cache file falls back", async () => {
  const shelf = await startShelfServer({ signingKeyFile: signingKey });
  const folders = makeFolders();
  setTestServer(folders, { origin: shelf.origin, caFile: shelf.caFile });
  const viewerOut = installRecordingHandler(
    folders.env,
    folders.root,
    "viewer",
    ["application/pdf"],
    "%f",
  );
  const cache = path.join(dataFolder(folders), "bankpacks");
  // The library counts as connected every bank whose form the program carries a pack of, and
  // the bank the shelf brings.
  const banks = await catalogueBanks();
  const connected = banks.filter((bank) => bank.connected || bank.id === gpb.bank_id).length;
  assert.equal(
    banks.find((bank) => bank.id === gpb.bank_id)?.connected,
    false,
    "the shelf's new bank must be a bank of the catalogue whose pack the program does not carry",
  );
  try {
    shelf.putSigned("packs/tkb.signed.json", JSON.stringify(newTkb));
    shelf.putSigned("packs/gpb.signed.json", JSON.stringify(gpb));
    shelf.putSigned("packs/psb.signed.json", JSON.stringify(builtInPsb));
    shelf.putSigned("packs/sovcom.signed.json", JSON.stringify(refusedSovcom));
    shelf.putSigned("orig/gpb.signed.json", shelf.originalPayload(gpbBlankName, gpbBlank));
    shelf.putIndex([
      { bank_id: "tkb", version: newTkbVersion, file: "packs/tkb.signed.json", original: null },
      {
        bank_id: "gpb",
        version: gpb.version,
        file: "packs/gpb.signed.json",
        original: "orig/gpb.signed.json",
      },
      // The page already has this version: not fetched.
      { bank_id: "psb", version: builtInPsb.version, file: "packs/psb.signed.json" },
      { bank_id: "sovcom", version: refusedSovcom.version, file: "packs/sovcom.signed.json" },
    ]);

    await runScenario(
      "bankpacks-library",
      async ({ driver, log }) => {
        await waitForPage(driver);
        await waitForText(driver, "Загружены новые анкеты: ТКБ, Газпромбанк", 20_000);
        await screenshot(driver, "bankpacks-toast");
        // The notice names the packs taken, not the one the page refused.
        assert.deepEqual(
          await driver.executeScript(
            `return [...document.querySelectorAll("[data-sonner-toast] [data-title]")]
               .map((title) => title.textContent);`,
          ),
          ["Загружены новые анкеты: ТКБ, Газпромбанк"],
        );
        // The same server answers the start-up update check too; only the shelf's files count here.
        assert.deepEqual(
          shelf.requests.filter((route) => route.startsWith("/promo/bankpack/")),
          [
            "/promo/bankpack/index.signed.json",
            "/promo/bankpack/packs/tkb.signed.json",
            "/promo/bankpack/orig/gpb.signed.json",
            "/promo/bankpack/packs/gpb.signed.json",
            "/promo/bankpack/packs/sovcom.signed.json",
          ],
        );
        // The core verified the refused pack and put it in the cache: only the page refuses it.
        assert.ok(fs.existsSync(path.join(cache, "sovcom", "fields.signed.json")));
        assert.equal(
          fs.readFileSync(path.join(cache, "gpb", "original", gpbBlankName), "utf8"),
          gpbBlank,
        );
        assert.equal(
          fs.readFileSync(path.join(cache, "gpb", "original", ".shelf"), "utf8"),
          "orig/gpb.signed.json",
        );

        await openBankLibrary(driver);
        assert.equal(
          await driver.findElement(css('[data-testid="banks-connected"]')).getText(),
          `${connected} подключено`,
        );
        assert.equal(
          await driver.findElement(css('[data-testid="banks-in-work"]')).getText(),
          `${banks.length - connected} в работе`,
        );
        await settle(driver);
        await screenshot(driver, "bankpacks-library-top");
        assert.match(await rowText(driver, "gpb"), /анкета подключена/);
        const tkb = await unfoldBank(driver, "tkb");
        assert.match(
          await tkb.getText(),
          new RegExp(`от 15\\.12\\.2026[\\s\\S]*пакет ${newTkbVersion.replaceAll(".", "\\.")}`),
        );
        // The whole registration address is one box that the card fills by joining its parts: a
        // row the card fills, not a blank.
        const joined = await tkb.findElement({
          xpath: ".//li[span[normalize-space()='Адрес регистрации по месту жительства']]",
        });
        assert.equal(await joined.findElement(css("span")).getText(), "✓");
        await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", joined);
        await settle(driver);
        await screenshot(driver, "bankpacks-library-tkb-rows");
        const gpbRow = await unfoldBank(driver, "gpb");
        const gpbText = await gpbRow.getText();
        assert.match(gpbText, /редакция 01\.12\.2026/);
        assert.match(gpbText, /осталось бланковых граф: 1 из 4/);
        assert.doesNotMatch(gpbText, /зеркало на полке/, "the cached blank needs no mirror hint");

        await gpbRow
          .findElement({ xpath: ".//button[normalize-space()='Открыть оригинал']" })
          .click();
        assert.equal(
          await waitForFile(viewerOut),
          `${path.join(cache, "gpb", "original", gpbBlankName)}\n`,
        );
        await driver.executeScript(
          "document.querySelector('[data-bank-id=\"tkb\"]').scrollIntoView();",
        );
        await settle(driver);

        // The refused pack: a badge on its bank's row, and unfolded, why and the form in use.
        assert.match(await rowText(driver, "sovcom"), /новая анкета не принята/);
        assert.doesNotMatch(await rowText(driver, "tkb"), /не принята/);
        const sovcom = await unfoldBank(driver, "sovcom");
        const refusedNote = await sovcom.findElement(css('[data-testid="refused-pack"]'));
        assert.equal(await refusedNote.getAttribute("textContent"), sovcomRefusal.join(""));
        assert.match(await sovcom.getText(), new RegExp(`пакет ${builtInSovcom.version}`));
        await driver.executeScript(
          "document.querySelector('[data-bank-id=\"sovcom\"]').scrollIntoView();",
        );
        await settle(driver);
        await screenshot(driver, "bankpacks-library-refused");

        // Readiness asks for what the downloaded pack asks for.
        await loadPageModules(driver);
        const readiness = await driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           const m = window.__pageModules;
           m.bankPacks.reloadPacks().then(() => done({
             tkb: m.readiness.bankReadiness({}, { id: "tkb" }),
             gpb: m.readiness.bankReadiness({ values: { inn: "7701234567", snils: "112-233-445 95", income: "150000" } }, { id: "gpb" }),
             known: m.bankPacks.knownVersions(),
           }));`,
        );
        assert.equal(readiness.tkb.state, "missing");
        assert.equal(readiness.tkb.missing.length, newTkb.field_set.length);
        assert.ok(
          readiness.tkb.missing.includes("Место рождения"),
          readiness.tkb.missing.join(", "),
        );
        assert.equal(readiness.gpb.state, "ready");
        assert.equal(readiness.known.tkb, newTkbVersion);
        assert.equal(readiness.known.gpb, "1.0");
        // The shelf is told the version that prints, so it offers the refused pack again; the
        // core then passes it over as no newer than the cached one.
        assert.equal(readiness.known.sovcom, builtInSovcom.version);
        assert.doesNotMatch(log(), /\[bankpack\]/, "a fresh sync and its load reject nothing");
      },
      folders,
    );

    // The next start finds no shelf and one cached pack edited on disk.
    await shelf.stop();
    const tkbFile = path.join(cache, "tkb", "fields.signed.json");
    fs.writeFileSync(
      tkbFile,
      fs.readFileSync(tkbFile, "utf8").replace("от 15.12.2026", "от 16.12.2026"),
    );

    await runScenario(
      "bankpacks-fallback",
      async ({ driver, log }) => {
        await waitForPage(driver);
        // The strip of the packs the last sync brought names those that print now: not tkb's,
        // whose file no longer verifies, nor the refused one.
        const strip = '[data-testid="pack-notice-banner"]';
        await waitFor(driver, strip, "the strip of new packs did not show");
        assert.equal(
          await driver.findElement(css(strip)).getText(),
          "Загружены новые анкеты: Газпромбанк 1.0 (редакция 01.12.2026) — пакеты обновились без перезапуска программы.",
        );
        await openBankLibrary(driver);
        await driver.wait(
          async () => /анкета подключена/.test(await rowText(driver, "gpb")),
          15_000,
          "gpb did not load",
        );
        // The refused pack is still the cache's, and still refused.
        const sovcom = await unfoldBank(driver, "sovcom");
        assert.equal(
          await sovcom.findElement(css('[data-testid="refused-pack"]')).getAttribute("textContent"),
          sovcomRefusal.join(""),
        );
        const tkb = await unfoldBank(driver, "tkb");
        assert.match(
          await tkb.getText(),
          new RegExp(`пакет ${builtInTkb.version.replaceAll(".", "\\.")}`),
        );
        assert.doesNotMatch(await tkb.getText(), /15\.12\.2026/);
        await unfoldBank(driver, "gpb");
        // The program's diagnostic line names the rejected file (WebKitWebDriver passes its
        // standard error stream on).
        const line = `[bankpack] пропущено неподписанных/битых пакетов: ["${path.join(cache, "tkb", "fields.signed.json")}: контрольная сумма артефакта не совпадает"]\n`;
        assert.ok(log().includes(line), log());

        // The settings page's check says the same under the library's badge.
        await openFromSidebar(driver, "Настройки", "Библиотека анкет — автоматически");
        const refused = await driver.findElement(css('[data-testid="refused-packs"]'));
        assert.equal(
          await refused.getAttribute("textContent"),
          `Совкомбанк. ${sovcomRefusal.join(" ")}`,
        );
        await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", refused);
        await settle(driver);
        await screenshot(driver, "bankpacks-settings-refused");
      },
      folders,
    );
  } finally {
    await shelf.stop().catch(() => undefined);
    folders.remove();
  }
});

test("the library folds the large banks that take applications electronically into one group", async () => {
  const electronic = (await catalogueBanks())
    .filter((bank) => bank.electronic)
    .map((bank) => bank.id);
  assert.ok(electronic.length > 0, "the catalogue marks no bank for the electronic group");
  await runScenario("bankpacks-electronic-group", async ({ driver }) => {
    await waitForPage(driver);
    await openBankLibrary(driver);
    const group = await driver.findElement(css('[data-testid="electronic-group"]'));
    assert.match(
      await group.getText(),
      new RegExp(`^Эл\\. отправка\\s*${electronic.length}\\s*крупные федеральные банки$`),
    );
    await group.findElement(css("button")).click();
    await driver.wait(
      async () => (await group.findElements(css("[data-bank-id]"))).length > 0,
      15_000,
      "the electronic group did not unfold",
    );
    const banks = await driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="electronic-group"] [data-bank-id]')]
         .map((row) => row.dataset.bankId);`,
    );
    // In the catalogue's order, and no other bank.
    assert.deepEqual(banks, electronic);
    await driver.executeScript(
      "document.querySelector('[data-testid=\"electronic-group\"]').scrollIntoView();",
    );
    await settle(driver);
  });
});
