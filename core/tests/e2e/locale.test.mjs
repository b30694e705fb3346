// The program started on a machine whose language is English: every date field and every date
// the page shows still reads the Russian way (DD.MM.YYYY), and what a card keeps is unchanged.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { seedClient, shownValues, storedProfile } from "./card_page.mjs";
import { findWindow, grabScreen, mainWindowTitle, screenRect } from "./display.mjs";
import {
  button,
  clickWhenShown,
  css,
  screenshot,
  settledScreenshot,
  showInMiddle,
  toastScreenshot,
  waitFor,
  waitForPage,
  waitForText,
} from "./page.mjs";
import { execFileAsync, makeFolders } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const TAB = "\uE004";
const name = "Орлова Вера Андреевна";
const dayMs = 86_400_000;

const pad2 = (n) => String(n).padStart(2, "0");
/** A local date as the broker must read it. */
const russianDate = (date) =>
  `${pad2(date.getDate())}.${pad2(date.getMonth() + 1)}.${date.getFullYear()}`;

/** The text the page shows in its element `selector`. */
const shownText = (driver, selector) =>
  driver.executeScript("return document.querySelector(arguments[0]).innerText;", selector);

/**
 * The program's environment in an English locale (LANG, LC_ALL and LANGUAGE): the machine's own
 * en_US.UTF-8 when it has one, else one that localedef builds into the test's folders (LOCPATH).
 * The C library must then write dates the American way; when it cannot be set up the scenario
 * fails, since a program started in its fallback language would prove nothing.
 */
async function englishLocale(folders) {
  const env = {
    ...folders.env,
    LANG: "en_US.UTF-8",
    LC_ALL: "en_US.UTF-8",
    LANGUAGE: "en_US",
  };
  const { stdout: installed } = await execFileAsync("locale", ["-a"]);
  let built = "";
  if (!/^en_US\.utf-?8$/im.test(installed)) {
    const dir = path.join(folders.root, "locales");
    fs.mkdirSync(dir);
    env.LOCPATH = dir;
    built = await execFileAsync("localedef", ["-i", "en_US", "-f", "UTF-8", `${dir}/en_US.UTF-8`])
      .then(() => "")
      .catch((error) => `localedef failed: ${error.message}`);
  }
  const { stdout, stderr } = await execFileAsync("locale", ["-k", "d_fmt"], {
    env,
  });
  assert.ok(
    stderr === "" && stdout.trim() === 'd_fmt="%m/%d/%Y"',
    `no English locale could be set up (${installed.trim().split("\n").join(", ")} here): ` +
      `${stderr.trim() || stdout.trim()} ${built}`,
  );
  return env;
}

/**
 * What the broker reads in the page's element `selector`, read from the screen by Tesseract: a
 * native date field draws its text where no script reaches. The picture is kept as `picture`.
 */
async function readOffScreen(driver, env, selector, picture) {
  const window = await findWindow(mainWindowTitle, env);
  const area = await screenRect(driver, window, env, selector);
  const file = await grabScreen(env, picture, area, 4);
  const { stdout } = await execFileAsync(
    "tesseract",
    [file, "-", "--psm", "7", "-c", "tessedit_char_whitelist=0123456789./"],
    { env },
  );
  return stdout.replace(/\s+/g, "");
}

test("started in English, the program shows every date the Russian way", async () => {
  const folders = makeFolders();
  folders.env = await englishLocale(folders);
  const changedAt = new Date(Date.now() - 3 * dayMs);
  const createdAt = new Date(2026, 0, 5, 9, 7);
  try {
    await runScenario(
      "locale-card",
      async ({ driver }) => {
        await waitForPage(driver);
        await seedClient(driver, "c1", {
          name,
          updatedTs: changedAt.getTime(),
          history: [{ ts: createdAt.getTime(), text: "Карточка создана" }],
          values: {},
        });

        // The board and the client table: when the card last changed.
        const changed = russianDate(changedAt);
        const boardCard = `article[aria-label="${name}"]`;
        await waitFor(driver, boardCard, "the card is not on the board");
        assert.ok(
          (await shownText(driver, boardCard)).includes(changed),
          `no ${changed} on the board`,
        );
        await settledScreenshot(driver, "locale-board");
        await driver.findElement(css('a[title="Клиенты"]')).click();
        await waitFor(driver, "[data-testid=clients-list]", "the client table did not show");
        assert.ok(
          (await shownText(driver, "[data-testid=clients-list]")).includes(changed),
          `no ${changed} in the client table`,
        );
        await settledScreenshot(driver, "locale-clients");

        // The card: its history, a field of kind date, the reminders.
        await driver.executeScript("location.hash = '#/client/c1';");
        await waitFor(driver, "[data-column=questionnaire]", "the client card did not open");
        assert.match(
          await shownText(driver, "[data-testid=card-history]"),
          /05\.01, 09:07\s+Карточка создана/,
        );
        await driver.findElement(css('[data-field="birth_date"] input')).sendKeys("01021985", TAB);
        await driver.wait(
          async () => (await shownValues(driver, ["birth_date"])).birth_date === "01.02.1985",
          15_000,
          "the birth date was not written as 01.02.1985",
        );
        await showInMiddle(driver, "[data-field=birth_date]");
        await screenshot(driver, "locale-card-date-of-birth");

        // The preset puts a date seven months ahead into the date field, which keeps it as
        // year-month-day.
        const dateField = 'input[aria-label="Дата напоминания"]';
        const fieldValue = () => driver.findElement(css(dateField)).getAttribute("value");
        const today = await fieldValue();
        await clickWhenShown(driver, button("Рефинанс +7 мес"), "no reminder preset");
        const kept = await until(
          async () => ((await fieldValue()) !== today ? fieldValue() : false),
          "the preset did not change the date field",
        );
        assert.match(kept, /^\d{4}-\d{2}-\d{2}$/, "the date field keeps year-month-day");
        const [year, month, day] = kept.split("-").map(Number);
        const due = russianDate(new Date(year, month - 1, day));
        await showInMiddle(driver, dateField);
        // On a busy screen the X server may still show the frame from before the scroll for a
        // moment: read until the field's place shows a whole date, then judge which way it reads.
        let read = "";
        await until(async () => {
          read = await readOffScreen(driver, folders.env, dateField, "locale-date-field");
          return /^\d{1,4}[./]\d{1,2}[./]\d{1,4}$/.test(read);
        }, "the date field's place shows no whole date").catch((error) => {
          assert.fail(`${error.message}; last read "${read}"`);
        });
        assert.equal(read, due, `the date field reads "${read}", not ${due}`);

        await driver.findElement(button("Напомнить")).click();
        await waitForText(driver, `Напоминание добавлено: ${due}`);
        await until(
          async () => (await shownText(driver, "[data-testid=card-reminders]")).includes(due),
          `the reminder is not listed as ${due}`,
        );
        await toastScreenshot(driver, "locale-card-reminder");
        await showInMiddle(driver, "[data-testid=card-history]");
        await screenshot(driver, "locale-card-history");

        // What the card keeps stays as it was: the reminder's date as year-month-day.
        await until(
          async () => (await storedProfile(driver, name))?.reminders?.[0]?.date === kept,
          `the reminder was not kept as ${kept}`,
          20_000,
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
