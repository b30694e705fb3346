// A new client's folder and the card's link to it, when the program stops right after «Создать»:
// the folder is made once the card is stored, and the core records it for the client, so that a
// card whose link was never saved (killed, as a power cut ends the program, after the folder was
// made; or asked to end while the answer was on its way) finds its folder when it opens next,
// links it once and keeps it. No folder is ever left that no card links.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { shownCardId, storedProfile, untilStored } from "./card_page.mjs";
import {
  invokeFromPage,
  pageHas,
  screenshot,
  toastScreenshot,
  untilMoment,
  waitForPage,
  waitForText,
} from "./page.mjs";
import { createClientOnBoard, openFromBoard } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario, runThenEnd } from "./session.mjs";
import { until } from "./waiting.mjs";

/** The folders the core recorded as made for the client `clientId`. */
async function recordedFolders(driver, clientId) {
  const answer = await invokeFromPage(driver, "list_audit_events", { clientId });
  assert.ok(Array.isArray(answer.ok), `list_audit_events failed: ${answer.err}`);
  return answer.ok
    .filter((event) => event.action === "client_folder_created")
    .map((event) => JSON.parse(event.details).path);
}

/** The id of the stored client `name`. */
async function storedId(driver, name) {
  const answer = await invokeFromPage(driver, "list_clients", {});
  return answer.ok?.find((client) => client.profile.name === name)?.id;
}

/** Opens the card of `name`, waits until it has looked for its folder, and gives the card's id. */
async function openCard(driver, name) {
  await openFromBoard(driver, name);
  const id = await shownCardId(driver);
  await untilMoment(driver, `folder-link-recovered:${id}`);
  return id;
}

/** The card's history as the page shows it. */
const historyText = (driver) => driver.findElement({ css: "[data-testid=card-history]" }).getText();

test("a client created just before the program is killed finds the folder made for it when its card opens next, links it once and keeps it", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const name = "Орлова Анна Сергеевна";
  const folder = path.join(clientsRoot, "Орлова А.С");
  try {
    await runThenEnd(
      "SIGKILL",
      async ({ driver }) => {
        await waitForPage(driver);
        // From here on a changed card is saved only when the test sends it: the new card once, so
        // that its folder is made, and never the card with its folder's link, which a killed
        // program's page never sends.
        await driver.executeScript("window.__VELLUMARK_TEST__.holdAutosave();");
        await createClientOnBoard(driver, { name });
        await driver.executeScript("window.__VELLUMARK_TEST__.flushSaves();");
        const stored = await untilStored(driver, name, () => true, "the new card was not saved");
        assert.equal(stored.folderLink, undefined);
        const id = await storedId(driver, name);
        // The command that makes the folder has answered: the folder is there and recorded.
        await until(
          async () => (await recordedFolders(driver, id)).length > 0,
          "no folder was recorded for the new client",
        );
        assert.deepEqual(await recordedFolders(driver, id), [folder]);
        assert.deepEqual(fs.readdirSync(clientsRoot), ["Орлова А.С"]);
        // The kill falls where it is meant to: the stored card never heard of its folder.
        assert.equal((await storedProfile(driver, name)).folderLink, undefined);
      },
      folders,
    );

    await runScenario(
      "folder-link-after-kill",
      async ({ driver }) => {
        await waitForPage(driver);
        assert.equal((await storedProfile(driver, name)).folderLink, undefined);
        await openCard(driver, name);
        // The notice says what came back and why; the pointer on it keeps it for the picture.
        await waitForText(driver, "Папка клиента возвращена в карточку");
        await toastScreenshot(driver, "folder-link-returned");
        assert.equal(await pageHas(driver, "Открыть папку"), true, "the card shows no folder");
        assert.equal(await pageHas(driver, folder), true, "the card shows another folder");
        assert.match(
          await historyText(driver),
          /Папка клиента возвращена в карточку: .*Орлова А\.С — папка была создана, но программа закрылась до сохранения карточки/,
        );
        await untilStored(
          driver,
          name,
          (profile) => profile.folderLink === folder,
          "the card was not saved with its folder",
        );
        await screenshot(driver, "folder-link-on-card");
        assert.deepEqual(fs.readdirSync(clientsRoot), ["Орлова А.С"]);
      },
      folders,
    );

    await runScenario(
      "folder-link-kept",
      async ({ driver }) => {
        await waitForPage(driver);
        await openCard(driver, name);
        assert.equal(await pageHas(driver, "Открыть папку"), true, "the card shows no folder");
        assert.equal(await pageHas(driver, folder), true, "the card shows another folder");
        assert.equal((await historyText(driver)).match(/Папка клиента/g)?.length, 1);
        assert.equal((await storedProfile(driver, name)).folderLink, folder);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("a client created right before the program is asked to end has the folder made for it linked, kept or found when its card opens", async () => {
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  const name = "Зимин Олег Петрович";
  try {
    // A logout or shutdown right after «Создать»: the program ends as its close button ends it.
    await runThenEnd(
      "SIGTERM",
      async ({ driver }) => {
        await waitForPage(driver);
        await createClientOnBoard(driver, { name });
      },
      folders,
    );

    await runScenario(
      "folder-link-after-stop",
      async ({ driver }) => {
        await waitForPage(driver);
        assert.notEqual(await storedProfile(driver, name), undefined, "the client was lost");
        await openCard(driver, name);
        // However far the folder's making had come when the program ended: a folder made is
        // linked, and nothing is linked that was not made.
        const made = fs.readdirSync(clientsRoot).map((entry) => path.join(clientsRoot, entry));
        assert.ok(made.length <= 1, `more than one folder was made: ${made}`);
        if (made.length === 1) {
          assert.equal(await pageHas(driver, "Открыть папку"), true, "the card shows no folder");
          assert.equal(await pageHas(driver, made[0]), true, "the card shows another folder");
          await untilStored(
            driver,
            name,
            (profile) => profile.folderLink === made[0],
            "the card was not saved with the folder made for it",
          );
        } else {
          assert.equal(await pageHas(driver, "Открыть папку"), false, "a folder no one made");
          assert.equal((await storedProfile(driver, name)).folderLink, undefined);
        }
        await screenshot(driver, "folder-link-after-stop");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
