// The client card in the real window: a client opened from the board, fields of every kind
// filled and saved, the same values after a restart; reminders, readiness and the request for
// missing data.

import assert from "node:assert/strict";
import { test } from "node:test";

import {
  bankStates,
  openDocument,
  seedClient,
  shownValues,
  storedProfile,
  waitForSaved,
} from "./card_page.mjs";
import { cardDefaultBank, connectedBanks, coreFieldCount } from "./catalogue.mjs";
import { installRecordingHandler, startSessionBus } from "./desktop.mjs";
import {
  css,
  frameText,
  inFrame,
  momentCount,
  notedPointer,
  notePointer,
  screenshot,
  settle,
  showInMiddle,
  untilDialogAtRest,
  waitFor,
  waitForPage,
} from "./page.mjs";
import { backToBoard, closeDialog, createClientOnBoard, openFromBoard } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until, waitForFile } from "./waiting.mjs";

const TAB = "\uE004";
const ENTER = "\uE007";

const lebedev = { name: "Лебедев Павел Ильич", phone: "8 912 000 11 22" };

/** The text of the page's header, as a person reads it. */
const headerText = (driver) =>
  driver.executeScript("return document.querySelector('main header').innerText;");

const fieldInput = (driver, fieldId, tag = "input") =>
  driver.findElement(css(`[data-field="${fieldId}"] ${tag}`));

async function choose(driver, fieldId, option) {
  await driver.findElement(css(`[data-field="${fieldId}"] button[role=combobox]`)).click();
  await driver.findElement({ xpath: `//*[@role='option'][normalize-space()='${option}']` }).click();
  await driver.wait(
    async () => (await shownValues(driver, [fieldId]))[fieldId] === option,
    15_000,
    `${fieldId} did not take ${option}`,
  );
  // The drop-down keeps the rest of the page from the pointer until it has closed.
  await driver.wait(
    () => driver.executeScript("return document.body.style.pointerEvents !== 'none';"),
    15_000,
    "the drop-down did not close",
  );
}

const filled = {
  birth_place: "г. Тверь",
  passport_issue_date: "14.05.2016",
  income: "85 000",
  work_phone: "916 123-45-67",
  marital_status: "Женат/Замужем",
  comments: "Звонить после 18:00\nпо будням",
};

test("fields of every kind typed into a card opened from the board are kept over a restart", async () => {
  // The header counts the core fields filled, and the connected banks the card is ready for.
  const fields = await coreFieldCount();
  const banks = (await connectedBanks()).length;
  const { folders } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "card-empty",
      async ({ driver }) => {
        await waitForPage(driver);
        await createClientOnBoard(driver, lebedev);
        await openFromBoard(driver, lebedev.name);
        const header = await headerText(driver);
        assert.match(header, /Лебедев Павел Ильич/);
        assert.match(header, /\+7 912 000-11-22/);
        assert.ok(header.includes(`поля 0/${fields}`), header);
        assert.ok(header.includes(`банки готово 0/${banks}`), header);
        await waitFor(
          driver,
          "[data-column=documents] .font-mono",
          "the client folder box did not show",
        );
      },
      folders,
    );

    await runScenario(
      "card-filled",
      async ({ driver }) => {
        await waitForPage(driver);
        await openFromBoard(driver, lebedev.name);
        await fieldInput(driver, "birth_place").sendKeys("г. Тверь");
        await fieldInput(driver, "passport_issue_date").sendKeys("14052016", TAB);
        await fieldInput(driver, "income").sendKeys("85000", TAB);
        await fieldInput(driver, "work_phone").sendKeys("9161234567", TAB);
        await choose(driver, "marital_status", "Женат/Замужем");
        await driver.findElement(css('[data-block="misc"] button')).click();
        await fieldInput(driver, "comments", "textarea").sendKeys(
          "Звонить после 18:00",
          ENTER,
          "по будням",
        );
        assert.deepEqual(await shownValues(driver, Object.keys(filled)), filled);
        // The indicator still says "saved" for a moment after the last keystroke: the database
        // is asked until it holds the values, and then the indicator must say so too.
        let stored;
        await driver
          .wait(async () => {
            stored = (await storedProfile(driver, lebedev.name))?.values ?? {};
            return Object.entries(filled).every(([id, value]) => stored[id] === value);
          }, 20_000)
          .catch(() =>
            assert.deepEqual(stored, filled, "the database does not hold the typed values"),
          );
        await waitForSaved(driver);
      },
      folders,
    );

    await runScenario(
      "card-after-restart",
      async ({ driver }) => {
        await waitForPage(driver);
        await openFromBoard(driver, lebedev.name);
        await driver.findElement(css('[data-block="misc"] button')).click();
        assert.deepEqual(await shownValues(driver, Object.keys(filled)), filled);
        const header = await headerText(driver);
        assert.ok(header.includes(`поля 5/${fields}`), header);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

async function waitForBankState(driver, bank, state) {
  let seen;
  await driver
    .wait(async () => (seen = (await bankStates(driver, [bank]))[bank]) === state, 15_000)
    .catch(() => assert.fail(`${bank} is ${seen}, not ${state}`));
}

test("the readiness of two banks follows their fields: a stored sample value asks for a check until the broker types it, and a value a row cannot read is named", async () => {
  // Everything both banks ask for, but the INN, the payment date and the loan amount; the term
  // stored as the catalogue's sample, as a card saved before could hold it.
  const values = {
    passport_series: "45 01 445566",
    passport_code: "500-001",
    passport_issue_date: "14.05.2016",
    birth_place: "г. Тверь",
    reg_region: "Тверская обл.",
    reg_city: "Тверь",
    reg_street: "ул. Новая",
    reg_house: "д. 5, кв. 12",
    email: "lebedev@example.ru",
    work_phone: "916 123-45-67",
    snils: "123-456-789 01",
    employer: "ООО Вектор",
    position: "инженер",
    employment_type: "Найм",
    work_experience: "5 лет",
    employer_address: "Тверь, ул. Заводская, 1",
    income: "85 000",
    object_price: "6 500 000",
    down_payment: "1 500 000",
    credit_term: "240",
    credit_purpose: "Покупка",
    property_type: "Квартира",
    market_type: "Вторичный",
    marital_status: "Женат/Замужем",
    birth_date: "01.02.1985",
    education: "Высшее",
  };
  await runScenario("card-readiness", async ({ driver }) => {
    await waitForPage(driver);
    await seedClient(driver, "c1", { name: lebedev.name, values });
    await openFromBoard(driver, lebedev.name);
    for (const bank of ["bspb", "psb"]) await waitForBankState(driver, bank, "missing");

    await fieldInput(driver, "inn").sendKeys("770123456789");
    await driver.findElement(css('[data-block="credit_extra"] button')).click();
    await fieldInput(driver, "payment_date").sendKeys("15");
    await waitForBankState(driver, "bspb", "check");
    await waitForBankState(driver, "psb", "missing");
    await fieldInput(driver, "loan_amount").sendKeys("5000000", TAB);
    await waitForBankState(driver, "psb", "check");

    // The stored sample term: filled, but a stand-in nobody gave, to be checked.
    const term = await fieldInput(driver, "credit_term");
    assert.match(await term.getAttribute("class"), /hl-blue/);
    await driver.findElement(css('[data-bank="psb"]')).click();
    await waitFor(driver, '[data-bank="psb"][aria-pressed="true"]', "the bank was not selected");
    const column = () => driver.findElement(css("[data-column=readiness]")).getText();
    assert.match(await column(), /Все поля заполнены — часть значений подставлена автоматически/);
    assert.match(await column(), /Срок кредита, мес\./);

    // Typed by the broker, the same term is the broker's: no bank waits for it, nothing is blue.
    await term.clear();
    await term.sendKeys("240");
    for (const bank of ["bspb", "psb"]) await waitForBankState(driver, bank, "ready");
    assert.doesNotMatch(await term.getAttribute("class"), /hl-/);
    await until(
      async () =>
        (await storedProfile(driver, lebedev.name))?.confirmedSamples?.credit_term === "240",
      "the typed term was not stored as the broker's",
    );

    // An income the БСПБ form cannot read in thousands prints as the card holds it, to be checked;
    // the ПСБ form prints the income whole and stays ready.
    const income = await fieldInput(driver, "income");
    await income.clear();
    await income.sendKeys("около 85 000");
    await waitForBankState(driver, "bspb", "check");
    await waitForBankState(driver, "psb", "ready");
    await driver.findElement(css('[data-bank="bspb"]')).click();
    await waitFor(driver, '[data-bank="bspb"][aria-pressed="true"]', "the bank was not selected");
    assert.match(await column(), /не в том виде, который просит графа бланка/);
    assert.match(
      await column(),
      /По основному месту работы: «около 85 000» — как в карточке \(поле «Средний доход»\)/,
    );
    await showInMiddle(driver, "[data-testid=check-list]");
    await screenshot(driver, "card-readiness-check");
    await waitForSaved(driver);
  });
});

test("a reminder dated today shows on the board's banner", async () => {
  await runScenario("card-reminder", async ({ driver }) => {
    await waitForPage(driver);
    await seedClient(driver, "c1", { name: lebedev.name, values: {} });
    await openFromBoard(driver, lebedev.name);
    await driver
      .findElement(css('input[placeholder="текст — необязательно"]'))
      .sendKeys("Позвонить по ставке");
    await driver.findElement({ xpath: "//button[normalize-space()='Напомнить']" }).click();
    await waitFor(driver, "[data-reminder] .badge-yellow", "the reminder is not due today");
    await showInMiddle(driver, "[data-reminder]");
    await screenshot(driver, "card-reminders");
    await backToBoard(driver);
    await driver.wait(
      () =>
        driver.executeScript(
          "return document.querySelector('main').innerText.includes('Позвонить по ставке');",
        ),
      15_000,
      "the board's banner did not show the reminder",
    );
    const banner = await driver.executeScript("return document.querySelector('main').innerText;");
    assert.match(banner, /Напоминания сегодня: 1/);
  });
});

test("the document dialog reconciles what was recognised in a document with the card and invents nothing", async () => {
  const passport = {
    id: "d1",
    name: "Паспорт Лебедев.jpg",
    status: "ok",
    note: "Распознано · OCR · 96 симв.",
    ocrText: "Серия и номер 4501 445566 Код подразделения 500-002 Место рождения: гор. Тула",
    extracted: {
      passport_series: "4501 445566",
      passport_code: "500-002",
      birth_place: "гор. Тула",
    },
    // The stored copy is gone: the frame says so instead of showing anything else.
    filePath: "/nowhere/d1.jpg",
    role: "borrower",
  };
  const income = {
    ...passport,
    id: "d2",
    name: "Справка 2-НДФЛ.pdf",
    status: "warn",
    note: "OCR не прошёл: PDF распознан пустым (скан без текста)",
    ocrText: "",
    extracted: {},
    filePath: "/nowhere/d2.pdf",
  };
  await runScenario("card-document-dialog", async ({ driver }) => {
    await waitForPage(driver);
    await seedClient(driver, "c1", {
      name: lebedev.name,
      values: { passport_series: "45 01 445566", passport_code: "500-001" },
      docs: [passport, income],
    });
    await openFromBoard(driver, lebedev.name);
    await screenshot(driver, "card-documents");
    await openDocument(driver, "Паспорт Лебедев.jpg");
    const checks = await driver.executeScript(
      `return Object.fromEntries([...document.querySelectorAll("[data-check]")].map((c) =>
         [c.getAttribute("data-check"), [c.getAttribute("data-state"), c.textContent]]));`,
    );
    assert.deepEqual(checks, {
      passport_series: ["ok", "Серия и номер45 01 445566совпадает с карточкой"],
      passport_code: ["diff", "Код подразделения500-002в карточке: 500-001Принять из документа"],
      birth_place: ["empty", "Место рождениягор. ТулаПодставить в карточку"],
    });
    // The frame runs nothing and is of no origin the page reaches into.
    assert.equal(
      await driver.executeScript(
        "return document.querySelector('[role=dialog] iframe').getAttribute('sandbox');",
      ),
      "",
    );
    // The page tries the picture itself and tells the frame why it is not shown once the program
    // answered.
    let frame = null;
    await until(async () => {
      frame = await inFrame(
        driver,
        "[role=dialog] iframe",
        `if (document.readyState !== "complete" || !document.body) return null;
         return { img: !!document.querySelector("img"), text: document.body.innerText };`,
      );
      return frame !== null && !frame.text.includes("Загружаю картинку документа");
    }, "the document's frame did not show");
    assert.equal(frame.img, false);
    assert.match(
      frame.text,
      /Картинки этого документа нет в папке документов программы: её файл удалили или переместили\. Импортируйте документ заново с исходного файла\./,
    );
    assert.doesNotMatch(frame.text, /Краснодар|СКАН · БЕЗ ТЕКСТОВОГО СЛОЯ/);
    await settle(driver);
    await screenshot(driver, "card-document-dialog-missing-file");

    await closeDialog(driver);
    await openDocument(driver, "Справка 2-НДФЛ.pdf");
    const dialogText = await driver.executeScript(
      "return document.querySelector('[role=dialog]').textContent;",
    );
    assert.match(dialogText, /нет распознанных данных/);
    assert.doesNotMatch(dialogText, /96 300|Работодатель»|В продукте/);
    await until(
      async () =>
        /Картинку первой страницы этого PDF программа при импорте нарисовать не смогла/.test(
          await frameText(driver, "[role=dialog] iframe"),
        ),
      "the frame did not say why it shows nothing",
    );
  });
});

test("the request for missing data reaches the mail program whole, for a name with an apostrophe", async () => {
  const { folders } = makeFoldersWithClientsRoot();
  const bus = await startSessionBus(folders.env);
  folders.env = bus.env;
  const mailed = installRecordingHandler(folders.env, folders.root, "mail", [
    "x-scheme-handler/mailto",
  ]);
  try {
    await runScenario(
      "card-request-mail",
      async ({ driver }) => {
        await waitForPage(driver);
        await seedClient(driver, "c1", { name: "Д'Артаньян", values: {} });
        await openFromBoard(driver, "Д'Артаньян");
        await driver
          .findElement({ xpath: "//button[normalize-space()='Запросить недостающее у клиента']" })
          .click();
        await waitFor(driver, "[role=dialog] textarea", "the request dialog did not open");
        const text = await driver.executeScript(
          "return document.querySelector('[role=dialog] textarea').value;",
        );
        const { name } = await cardDefaultBank();
        assert.ok(
          text.startsWith(
            `Здравствуйте, Д'Артаньян! Готовлю заявку в банк «${name}». Не хватает:\n— `,
          ),
          text,
        );
        await notePointer(driver);
        await untilDialogAtRest(driver);
        await driver.findElement({ xpath: "//button[normalize-space()='Почта']" }).click();
        // The program's answer first: a click that never reached the button and a mail program
        // that never ran are told apart.
        await until(
          async () => (await momentCount(driver, "answered:open_external_url")) > 0,
          async () =>
            `the page asked nothing of the program; it saw: ${await notedPointer(driver)}`,
        );
        const link = (await waitForFile(mailed, 20_000)).trimEnd();
        assert.match(link, /^mailto:\?subject=/);
        assert.doesNotMatch(link, /['()\s"]/);
        const query = new URLSearchParams(link.slice("mailto:?".length));
        assert.equal(query.get("subject"), "Документы для ипотеки");
        assert.equal(query.get("body"), text);
        await screenshot(driver, "card-request-dialog");
      },
      folders,
    );
  } finally {
    bus.stop();
    folders.remove();
  }
});
