// What the window tests read from the client card page and from the stored clients behind it.

import assert from "node:assert/strict";

import { invokeFromPage, waitForPage } from "./harness.mjs";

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

/** The card's document rows as [name, status]. */
export function documentRows(driver) {
  return driver.executeScript(
    `return [...document.querySelectorAll("[data-document-status]")].map((row) =>
       [row.querySelector(".truncate").textContent, row.getAttribute("data-document-status")]);`,
  );
}

/** The stored profile of the client with this name. */
export async function storedProfile(driver, name) {
  const answer = await invokeFromPage(driver, "list_clients", {});
  assert.ok(Array.isArray(answer.ok), `list_clients failed: ${answer.err}`);
  return answer.ok.find((c) => c.profile.name === name)?.profile;
}

/**
 * Stores a client at the stage "documents" (`profile` over an empty card of an apartment, changed
 * now) and reloads the page onto it.
 */
export async function seedClient(driver, id, profile) {
  const answer = await invokeFromPage(driver, "upsert_client", {
    input: {
      id,
      stage: "documents",
      profile: { phone: "", object: "квартира", updatedTs: Date.now(), history: [], ...profile },
    },
  });
  assert.ok(answer.ok, `upsert_client failed: ${answer.err}`);
  await driver.navigate().refresh();
  await waitForPage(driver);
}
