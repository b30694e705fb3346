// The steps a broker takes in the program's pages, each written once for every window test: the
// sidebar, the board and its new-client dialog, the way to a client's generation page, a dialog
// closed; and the clients stored through the page's bridge, as the page itself stores them.

import assert from "node:assert/strict";

import {
  button,
  clickWhenShown,
  css,
  invokeFromPage,
  notedPointer,
  notePointer,
  pageHas,
  present,
  reloadPage,
  untilDialogAtRest,
  waitFor,
  waitForText,
} from "./page.mjs";
import { until } from "./waiting.mjs";

/**
 * Follows the sidebar's link titled `title` and waits for a text of its page; `ms` is the limit of
 * each of the two waits.
 */
export async function openFromSidebar(driver, title, text, ms = 15_000) {
  // After a reload the page shows its loading screen until the clients are read, the sidebar later.
  await clickWhenShown(driver, css(`a[title="${title}"]`), `no sidebar link ${title}`, ms);
  await waitForText(driver, text, ms);
}

// Opens a client's card by clicking its card on the board.
export async function openFromBoard(driver, name) {
  await clickWhenShown(
    driver,
    css(`article[aria-label="${name}"]`),
    `no card of ${name} on the board`,
  );
  await waitFor(driver, "[data-column=questionnaire]", "the client card did not open");
}

/** Goes back from a client card to the board by the card's own link. */
export async function backToBoard(driver) {
  await driver.findElement(css('a[aria-label="Назад на канбан"]')).click();
  await waitFor(driver, "[data-testid=kanban-board]", "the board did not show");
}

/** The stage of the board's column that shows the client's card; null while none does. */
export function boardColumnOf(driver, name) {
  return driver.executeScript(
    `return document.querySelector('article[aria-label="' + arguments[0] + '"]')?.closest("[data-stage]")?.dataset.stage ?? null;`,
    name,
  );
}

// Makes a client through the board's new-client dialog, as a person does. "Создать" is clicked
// only once the dialog has come to rest: a click aimed at it while the dialog still moves is
// released beside it, on the dimmed page, which closes the dialog without making the client.
export async function createClientOnBoard(driver, { name, phone = "" }) {
  await waitFor(driver, "[data-testid=kanban-board]", "the board did not show");
  await driver.findElement(button("Новый клиент")).click();
  await waitFor(driver, "#new-client-name", "the new-client dialog did not open");
  await notePointer(driver);
  await driver.findElement(css("#new-client-name")).sendKeys(name);
  if (phone) await driver.findElement(css("#new-client-phone")).sendKeys(phone);
  // Created only once the page holds the whole name: on a busy machine the page may not yet have
  // taken every key typed when the click comes, and would make a card of part of the name.
  let typed = null;
  await until(
    async () => {
      typed = await driver.executeScript(
        "return document.querySelector('#new-client-name')?.value ?? null;",
      );
      return typed === name;
    },
    () => `the name field holds ${JSON.stringify(typed)}, not the name typed`,
  );
  await untilDialogAtRest(driver);
  const create = await driver.findElement(button("Создать"));
  const aimedAt = await create.getRect();
  await create.click();
  await until(
    async () => !(await present(driver, "[role=dialog]")),
    async () =>
      `the dialog did not close; «Создать» was at ${JSON.stringify(aimedAt)}; the page saw: ${await notedPointer(driver)}`,
  );
}

// Creates a client on the board whose card then waits for its autosave for good: the test build's
// page hook holds the autosave, so only the page's unload can send the card.
export async function createClientWaitingForAutosave(driver, name) {
  await driver.executeScript("window.__VELLUMARK_TEST__.holdAutosave();");
  await createClientOnBoard(driver, { name });
  await until(
    () => present(driver, `article[aria-label="${name}"]`),
    async () => `the new card is not on the board; the page saw: ${await notedPointer(driver)}`,
  );
}

/** Closes the open dialog with its button `label` and waits until it and its overlay are gone. */
export async function closeDialog(driver, label = "Закрыть") {
  // Not while the dialog still opens: its buttons take no click during the animation.
  await untilDialogAtRest(driver);
  await driver
    .findElement({ xpath: `//*[@role='dialog']//button[normalize-space()='${label}']` })
    .click();
  await until(
    () =>
      driver.executeScript(
        "return !document.querySelector('[role=dialog], [data-slot=dialog-overlay]');",
      ),
    "the dialog did not close",
  );
}

/**
 * Opens a client's generation page the broker's way, from the board's card through the client
 * card's link, and chooses exactly the banks named `bankNames` with the page's buttons.
 */
export async function openGenerationPage(driver, clientName, bankNames) {
  await clickWhenShown(driver, css('a[title="Канбан"]'), "the sidebar did not show");
  await openFromBoard(driver, clientName);
  await clickWhenShown(
    driver,
    { xpath: "//a[normalize-space()='Сгенерировать пакет']" },
    `the card of ${clientName} has no link to its generation page`,
  );
  await waitForText(driver, `Пакет документов · ${clientName}`);
  await driver.findElement(button("Сбросить")).click();
  for (const bank of bankNames)
    await driver.findElement(css(`button[aria-label="Включить ${bank}"]`)).click();
}

/**
 * Waits for the page's notice that a folder did not open because no program for folders is
 * installed, and checks that the notice does not call the folder, which is there, missing.
 */
export async function waitForNoFolderProgramNotice(driver) {
  await waitForText(driver, "Не удалось открыть папку");
  await waitForText(
    driver,
    "Нет программы для папок — установите файловый менеджер (например, nautilus или thunar)",
  );
  assert.equal(
    await pageHas(driver, "Папка не найдена"),
    false,
    "a folder that is there was called missing",
  );
}

/** The clients as the database holds them, read through the page's bridge. */
export async function storedClients(driver) {
  const answer = await invokeFromPage(driver, "list_clients", {});
  assert.ok(Array.isArray(answer.ok), `list_clients failed: ${answer.err}`);
  return answer.ok;
}

/**
 * Stores the clients ({ id, stage, profile }) through the page's bridge, as the page stores them,
 * then reloads the page so that it reads them.
 */
export async function storeClients(driver, inputs) {
  for (const input of inputs) {
    const answer = await invokeFromPage(driver, "upsert_client", { input });
    assert.ok(answer.ok, `upsert_client of ${input.id} failed: ${answer.err}`);
  }
  await reloadPage(driver);
}
