// What the window tests do on the client card page and read from it and from the stored clients
// behind it.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { button, clickWhenShown, untilDialogAtRest, untilMoment, waitFor } from "./page.mjs";
import { renderScan } from "./fixtures.mjs";
import { createClientOnBoard, openFromBoard, storeClients, storedClients } from "./page_steps.mjs";
import { patience, until } from "./waiting.mjs";

/**
 * Lets the page's scripts take as long as a recognition with the real Tesseract does: a script
 * the driver runs while the card imports waits for the page's busy main thread.
 */
export function allowRecognitionTime(driver) {
  return driver.manage().setTimeouts({ script: patience(120_000) });
}

/**
 * Creates a client on the board (with a `phone` when one is given) and waits for its folder,
 * `folderName` under the clients folder `clientsRoot`, to be made with the card; resolves with the
 * folder's path.
 */
export async function createClientWithFolder(driver, clientsRoot, name, folderName, phone = "") {
  await createClientOnBoard(driver, { name, phone });
  const folder = path.join(clientsRoot, folderName);
  await driver.wait(() => fs.existsSync(folder), 20_000, "the client's folder was not made");
  return folder;
}

/**
 * A new client's first document, as a broker gets one: the client created on the board, a scan
 * (`render_scan`'s `kind`) put into the client's folder from outside the program as `file`, the
 * card opened from the board; resolves once the card lists the document, recognised.
 */
export async function scanOnNewCard(driver, clientsRoot, { name, folderName, kind, file }) {
  const folder = await createClientWithFolder(driver, clientsRoot, name, folderName);
  await renderScan(kind, path.join(folder, file));
  await openFromBoard(driver, name);
  await documentsListed(driver, [file], `${file} was not imported`);
}

/** The id of the client whose card the page shows (its address is #/client/<id>). */
export async function shownCardId(driver) {
  const address = await driver.getCurrentUrl();
  const id = address.match(/#\/client\/([^/?]+)/)?.[1];
  assert.ok(id, `no client card shows at ${address}`);
  return decodeURIComponent(id);
}

/**
 * Waits until the look through the client's folder that opening the shown card starts has ended,
 * with every import it began: `count` such looks of this client since the page loaded.
 */
export async function untilFolderScanned(driver, count = 1) {
  await untilMoment(driver, `folder-scan:${await shownCardId(driver)}`, count, 90_000);
}

/**
 * Clicks the card's "Считать папку" once the card is idle, as the broker does: after the look
 * through the client's folder that opening the card starts has ended (`opened` openings of the
 * shown card since the page loaded, as for untilFolderScanned), and once the button takes clicks.
 * A click while the card is busy falls on the disabled button and is lost.
 */
export async function clickReadFolder(driver, what, { opened = 1, ms = 15_000 } = {}) {
  await untilFolderScanned(driver, opened);
  await clickWhenShown(driver, button("Считать папку"), what, ms);
}

/** The values the card page shows, by field id: a text's value, a drop-down's chosen text. */
export function shownValues(driver, ids) {
  return driver.executeScript(
    `return Object.fromEntries(arguments[0].map((id) => {
       const row = document.querySelector('[data-field="' + id + '"]');
       const control = row && row.querySelector("input, textarea");
       const select = row && row.querySelector("button[role=combobox]");
       return [id, control ? control.value : select ? select.textContent : null];
     }));`,
    ids,
  );
}

/**
 * How the card marks each field, by field id: "document" for a value taken from a document and
 * not yet checked (blue), "yellow" for an empty field, "blue" for a sample value, "" for none.
 */
export function fieldMarks(driver, ids) {
  return driver.executeScript(
    `return Object.fromEntries(arguments[0].map((id) => {
       const row = document.querySelector('[data-field="' + id + '"]');
       const control = row && row.querySelector("input, textarea, button[role=combobox]");
       if (!control) return [id, null];
       const blue = control.classList.contains("hl-blue");
       if (row.hasAttribute("data-from-document")) return [id, blue ? "document" : "document, not blue"];
       return [id, blue ? "blue" : control.classList.contains("hl-yellow") ? "yellow" : ""];
     }));`,
    ids,
  );
}

/** The reconciliation lines of the open document dialog as field id → state. */
export function checkStates(driver) {
  return driver.executeScript(
    `return Object.fromEntries([...document.querySelectorAll("[role=dialog] [data-check]")].map(
       (line) => [line.getAttribute("data-check"), line.getAttribute("data-state")]));`,
  );
}

/** The same value for every one of the fields, by field id. */
export const every = (ids, value) => Object.fromEntries(ids.map((id) => [id, value]));

/** Opens the card's document of this file name in the document dialog. */
export async function openDocument(driver, fileName) {
  await driver
    .findElement({
      xpath: `//button[@data-document-status][.//span[normalize-space()='${fileName}']]`,
    })
    .click();
  await waitFor(driver, "[role=dialog] [data-testid=document-checks]", "no document dialog");
  // What follows clicks in the dialog, which takes clicks where they land only once it stands.
  await untilDialogAtRest(driver);
}

/** The card's document rows as [name, status]. */
export function documentRows(driver) {
  return driver.executeScript(
    `return [...document.querySelectorAll("[data-document-status]")].map((row) =>
       [row.querySelector(".truncate").textContent, row.getAttribute("data-document-status")]);`,
  );
}

/** Waits until the card lists exactly these documents, all recognised. */
export async function documentsListed(driver, names, what) {
  await until(
    async () =>
      JSON.stringify(await documentRows(driver)) === JSON.stringify(names.map((n) => [n, "ok"])),
    what,
    90_000,
  );
}

/** The card's "Принять из OCR" offer. */
export const offerSelector = "[data-testid=accept-from-ocr]";

/** The text of the card's "Принять из OCR" offer; null while it is not shown. */
export const offer = (driver) =>
  driver.executeScript(
    "const b = document.querySelector(arguments[0]); return b ? b.textContent.trim() : null;",
    offerSelector,
  );

/** The stored profile of the client with this name. */
export async function storedProfile(driver, name) {
  return (await storedClients(driver)).find((c) => c.profile.name === name)?.profile;
}

/** Waits until the stored profile of the client `name` is one `accept` takes, and gives it. */
export async function untilStored(driver, name, accept, what) {
  let stored;
  await until(async () => {
    stored = await storedProfile(driver, name);
    return stored !== undefined && accept(stored);
  }, what);
  return stored;
}

/**
 * Stores a client at the stage "documents" (`profile` over an empty card of an apartment, changed
 * now) and reloads the page onto it.
 */
export function seedClient(driver, id, profile) {
  return storeClients(driver, [seedInput(id, profile)]);
}

/** A client at the stage "documents" as seedClient stores it, for storeClients of several. */
export function seedInput(id, profile) {
  return {
    id,
    stage: "documents",
    profile: { phone: "", object: "квартира", updatedTs: Date.now(), history: [], ...profile },
  };
}

/** Waits until the card's own save indicator says that the card is saved. */
export async function waitForSaved(driver) {
  await driver.wait(
    () =>
      driver.executeScript(
        "return document.querySelector('[data-testid=save-state]').textContent === '✓ Сохранено';",
      ),
    20_000,
    "the card did not say it was saved",
  );
}

/** The readiness state each bank shows in the card's column, by bank id. */
export function bankStates(driver, bankIds) {
  return driver.executeScript(
    `return Object.fromEntries(arguments[0].map((id) =>
       [id, document.querySelector('[data-bank="' + id + '"]')?.getAttribute("data-state") ?? null]));`,
    bankIds,
  );
}
