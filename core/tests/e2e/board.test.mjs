// The Kanban board and the client table in the real window: new clients with their folders,
// moves by button and by mouse drag, search, sort, the client table, and the same board after a
// restart; then the database and the disk are checked from outside the program.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { css, waitFor, waitForPage } from "./page.mjs";
import { createClientOnBoard, storedClients } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";

const lebedev = { name: "Лебедев Павел Ильич", phone: "8 912 000 11 22", folder: "Лебедев П.И" };
const orlova = { name: "Орлова Анна Сергеевна", phone: "9001234567", folder: "Орлова А.С" };

/** The names of the cards in a column, top to bottom. */
function namesIn(driver, stage) {
  return driver.executeScript(
    `return [...document.querySelectorAll('[data-stage="' + arguments[0] + '"] article')]
       .map((card) => card.getAttribute("aria-label"));`,
    stage,
  );
}

async function waitForNames(driver, stage, expected, what) {
  let seen;
  await driver
    .wait(async () => {
      seen = await namesIn(driver, stage);
      return JSON.stringify(seen) === JSON.stringify(expected);
    }, 10_000)
    .catch(() => assert.fail(`${what}: column ${stage} holds ${JSON.stringify(seen)}`));
}

const card = (driver, name) => driver.findElement(css(`article[aria-label="${name}"]`));

/** Waits until the database holds the two clients with these stages and their folder links. */
async function waitForStored(driver, stages, what) {
  let seen;
  await driver
    .wait(async () => {
      seen = (await storedClients(driver)).map((c) => [
        c.profile.name,
        c.stage,
        !!c.profile.folderLink,
      ]);
      return [lebedev, orlova].every((client, i) =>
        seen.some(([name, stage, linked]) => name === client.name && stage === stages[i] && linked),
      );
    }, 10_000)
    .catch(() => assert.fail(`${what}: the database holds ${JSON.stringify(seen)}`));
}

/** Drags a card with the mouse onto a column, as a person does, through WebDriver's actions. */
async function dragCard(driver, name, stage) {
  const from = await card(driver, name);
  const to = await driver.findElement(css(`[data-stage="${stage}"]`));
  await driver
    .actions({ async: true })
    .move({ origin: from })
    .press()
    .move({ origin: from, x: 12, y: 6, duration: 50 })
    .move({ origin: to, duration: 150 })
    .release()
    .perform();
}

const search = async (driver, text) => {
  const field = await driver.findElement(css('input[aria-label="Поиск"]'));
  await field.clear();
  // clear() sets the value without an input event; a key press tells React about it.
  await field.sendKeys(text === "" ? " \uE003" : text);
};

test("clients made, moved, searched and sorted on the board stay so after a restart", async () => {
  const { folders, dataDir, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "board-first-start",
      async ({ driver }) => {
        await waitForPage(driver);
        await waitFor(driver, "[data-testid=kanban-board]", "the board did not show");

        await createClientOnBoard(driver, lebedev);
        await createClientOnBoard(driver, orlova);
        await waitForNames(driver, "new", [orlova.name, lebedev.name], "two new clients");
        const phone = await card(driver, lebedev.name).then((c) => c.getText());
        assert.match(phone, /\+7 912 000-11-22/);
        // A move sends its stage at once, while a new card is saved after a quiet time: give
        // the saves their time, as a person moving a card a moment later does.
        await waitForStored(driver, ["new", "new"], "the new clients were not saved");

        const forward = await card(driver, lebedev.name).then((c) =>
          c.findElement(css('button[aria-label="Переместить вперёд"]')),
        );
        await forward.click();
        await waitForNames(driver, "documents", [lebedev.name], "the button move");

        // The move's notice is written in the theme's font; the header counts in Russian; a card
        // says when it changed, worked out from its moment.
        await waitFor(driver, "[data-sonner-toast] [data-title]", "the move's notice did not show");
        const shown = await driver.executeScript(`
          const title = document.querySelector("[data-sonner-toast] [data-title]");
          return {
            font: getComputedStyle(title).fontFamily,
            counter: document.querySelector("[data-testid=kanban-counter]").textContent,
            changed: document.querySelector("article span.ml-auto").textContent,
          };`);
        assert.match(shown.font, /^"?Golos Text"?,/);
        assert.equal(shown.counter, "2 из 2 клиентов");
        assert.equal(shown.changed, "только что");

        await dragCard(driver, orlova.name, "documents");
        await waitForNames(driver, "new", [], "the dragged card left its column");
        assert.deepEqual(
          (await namesIn(driver, "documents")).sort(),
          [lebedev.name, orlova.name].sort(),
        );

        await search(driver, "912");
        await waitForNames(driver, "documents", [lebedev.name], "the search by phone digits");
        await search(driver, "");
        await waitForNames(
          driver,
          "documents",
          [orlova.name, lebedev.name],
          "the newest move first",
        );

        await driver.findElement({ xpath: "//button[normalize-space()='По имени А–Я']" }).click();
        await waitForNames(driver, "documents", [lebedev.name, orlova.name], "the sort by name");
        assert.equal(
          await driver.executeScript("return localStorage.getItem('vellumark-kanban-sort');"),
          "name",
        );

        await driver.findElement(css('a[title="Клиенты"]')).click();
        await waitFor(driver, "[data-testid=clients-list]", "the client table did not show");
        const rows = await driver.executeScript(
          "return [...document.querySelectorAll('[data-testid=clients-list] button')].map((b) => b.innerText);",
        );
        assert.equal(rows.length, 2);
        for (const client of [lebedev, orlova])
          assert.ok(
            rows.some((r) => r.includes(client.name)),
            client.name,
          );
        await search(driver, "Орл");
        await driver.wait(
          () =>
            driver.executeScript(
              "return document.querySelectorAll('[data-testid=clients-list] button').length === 1;",
            ),
          15_000,
          "the table's search",
        );

        await waitForStored(driver, ["documents", "documents"], "the moves were not saved");
      },
      folders,
    );

    await runScenario(
      "board-second-start",
      async ({ driver }) => {
        await waitForPage(driver);
        await waitFor(driver, "[data-testid=kanban-board]", "the board did not show");
        await waitForNames(
          driver,
          "documents",
          [lebedev.name, orlova.name],
          "the board after a restart",
        );
        assert.deepEqual(await namesIn(driver, "new"), []);
        const pressed = await driver
          .findElement({ xpath: "//button[normalize-space()='По имени А–Я']" })
          .getAttribute("aria-pressed");
        assert.equal(pressed, "true");
      },
      folders,
    );

    // One audit event per move, each naming the stage it moved to, and one per folder made.
    const database = path.join(dataDir, "vellumark.db");
    const query = (sql) => execFileSync("sqlite3", ["-json", database, sql], { encoding: "utf8" });
    const clients = JSON.parse(query("SELECT id, stage, profile_json FROM clients ORDER BY id"));
    const events = JSON.parse(
      query("SELECT client_id, action, details FROM audit_events ORDER BY client_id, rowid") ||
        "[]",
    );
    const eventsOf = (action) => events.filter((e) => e.action === action);
    assert.equal(clients.length, 2);
    assert.deepEqual(
      eventsOf("stage_changed").map((e) => [e.client_id, JSON.parse(e.details).stage]),
      clients.map((c) => [c.id, "documents"]),
    );
    assert.equal(events.length, 2 * clients.length);

    // Each client has its folder under the chosen clients folder, and its card links to it: the
    // folder the core recorded as made for it.
    assert.deepEqual(fs.readdirSync(clientsRoot).sort(), [lebedev.folder, orlova.folder].sort());
    for (const client of [lebedev, orlova]) {
      const row = clients.find((c) => JSON.parse(c.profile_json).name === client.name);
      const profile = JSON.parse(row.profile_json);
      assert.deepEqual(
        eventsOf("client_folder_created")
          .filter((e) => e.client_id === row.id)
          .map((e) => JSON.parse(e.details).path),
        [profile.folderLink],
      );
      assert.equal(
        fs.realpathSync(profile.folderLink),
        fs.realpathSync(path.join(clientsRoot, client.folder)),
      );
      assert.ok(fs.statSync(profile.folderLink).isDirectory());
      assert.ok(
        profile.history.some((h) => h.text === `Создана папка клиента: ${profile.folderLink}`),
      );
    }
  } finally {
    folders.remove();
  }
});
