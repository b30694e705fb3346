// Round trips of a broker's day in one real window, many times over: a new scan lands in the
// client's folder, the card opens and imports it, the broker goes back to the board. Mixed in are
// imports that fail (an empty file; a file removed between the folder's listing and its import),
// openings that fail (the SMS application and the client's folder, with no handler on this
// machine), the import dialog held open past the ten idle seconds after which WebKit lets its
// JavaScript context go, then closed, and quiet spells on the board of as long. The program must
// live through all of it and keep every document it imported.
//
// While the bridge made its answers as JavaScript values, in the context WebKit had given the
// message, a dialog held open past WebKit's idle release and the quiet spell after it crashed the
// program inside JavaScriptCore in most runs of six rounds (and in every run of eight). The bridge
// now answers with the reply's text and makes no JavaScript value at all.
//
// VELLUMARK_ROUND_TRIPS sets the number of rounds (default 6: each kind, the dialog twice); the
// long run under AddressSanitizer (`VELLUMARK_ROUND_TRIPS=200 make asan`) sets many more.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { allowRecognitionTime, createClientWithFolder, documentRows } from "./card_page.mjs";
import { answerDialog, dialogTitles } from "./dialogs.mjs";
import { renderScan } from "./fixtures.mjs";
import { button, css, invokeFromPage, screenshot } from "./page.mjs";
import { backToBoard, openFromBoard, storedClients } from "./page_steps.mjs";
import { makeFoldersWithClientsRoot } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const rounds = Number(process.env.VELLUMARK_ROUND_TRIPS ?? 6);
// Longer than the idle time after which WebKit releases the JavaScript context of its replies.
const idleMs = 11_000;
const name = "Иванов Иван Иванович";

/** The names of the card's document rows. */
const documentNames = async (driver) => (await documentRows(driver)).map(([name]) => name);

/** Notes the text of every notification the page shows from now on, however soon it goes. */
const noteNotifications = (driver) =>
  driver.executeScript(`
    window.__notifications = [];
    const note = () => {
      for (const toast of document.querySelectorAll("[data-sonner-toast]")) {
        if (!toast.__noted) {
          toast.__noted = true;
          window.__notifications.push(toast.textContent);
        }
      }
    };
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true });`);

/** Waits until a notification with `text` was shown since the notes were last cleared. */
async function notified(driver, text, ms = 30_000) {
  await until(
    () =>
      driver.executeScript(
        "return window.__notifications.some((t) => t.includes(arguments[0]));",
        text,
      ),
    `no notification "${text}"`,
    ms,
  );
}

/** True while the card imports (its folder button says so). */
const importing = (driver) =>
  driver.executeScript("return document.body.innerText.includes('Распознаю…');");

test(`the window lives through ${rounds} rounds of scans, imports, failures and returns to the board`, async () => {
  assert.ok(
    Number.isInteger(rounds) && rounds > 0,
    `VELLUMARK_ROUND_TRIPS is no number of rounds: ${rounds}`,
  );
  const { folders, clientsRoot } = makeFoldersWithClientsRoot();
  try {
    await runScenario(
      "round-trips",
      async ({ driver }) => {
        await allowRecognitionTime(driver);
        const folder = await createClientWithFolder(
          driver,
          clientsRoot,
          name,
          "Иванов И.И",
          "+7 912 000-11-22",
        );
        await noteNotifications(driver);

        const imported = [];
        for (let round = 0; round < rounds; round++) {
          // The import dialog comes in the second round and every fourth after it.
          const kind = (round + 2) % 4;
          const scan = `Скан ${round + 1}.png`;
          // What lands in the folder this round, before the card opens.
          await renderScan(kind === 2 ? "passport-png" : "blank-png", path.join(folder, scan));
          // A failing file sorts after the scan, so it is imported after it.
          const failing =
            kind === 1 ? `Фото ${round + 1}.png` : kind === 2 ? `Удалён ${round + 1}.png` : null;
          if (kind === 1) fs.writeFileSync(path.join(folder, failing), "");
          if (kind === 2) await renderScan("blank-png", path.join(folder, failing));

          await driver.executeScript("window.__notifications = [];");
          await openFromBoard(driver, name);
          if (kind === 2) {
            // Listed with the scan, and gone before its own import starts.
            await notified(driver, "Новые файлы в папке: 2");
            fs.rmSync(path.join(folder, failing));
          }
          imported.push(scan);
          await until(
            async () =>
              JSON.stringify((await documentNames(driver)).sort()) ===
              JSON.stringify([...imported].sort()),
            `round ${round + 1}: the card does not show exactly the imported scans`,
            90_000,
          );
          if (failing) await notified(driver, "Обработано из папки клиента: 1 из 2");
          await until(
            async () => !(await importing(driver)),
            `round ${round + 1}: the import did not end`,
            90_000,
          );
          // The broker clears away the empty file that could not be imported.
          if (kind === 1) fs.rmSync(path.join(folder, failing));

          if (kind === 3) {
            await driver.findElement(css('button[aria-label="Отправить SMS"]')).click();
            await notified(driver, "Не удалось открыть SMS-приложение");
            await driver.findElement(button("Открыть папку")).click();
            await notified(driver, "Не удалось открыть папку");
            // The import dialog stays open while the page sends nothing, then is closed.
            await driver.findElement(button("Импорт файла (PDF/фото) + OCR")).click();
            await answerDialog(dialogTitles.open, folders.env, [{ key: "Escape" }], {
              holdOpenMs: idleMs,
            });
            await until(
              async () => !(await importing(driver)),
              "the closed dialog left the card busy",
            );
          }
          if (round === rounds - 1) await screenshot(driver, "round-trips-card");

          await backToBoard(driver);
          // A quiet spell on the board now and then, as long as the dialog's.
          if (kind === 3) await new Promise((r) => setTimeout(r, idleMs));
        }

        // The program answers, and every imported scan is stored once with the card.
        const info = await invokeFromPage(driver, "get_app_info", {});
        assert.equal(info.ok?.name, "Веллумарк", JSON.stringify(info));
        const clients = await storedClients(driver);
        const docs = clients.find((c) => c.profile.name === name)?.profile?.docs ?? [];
        assert.deepEqual(docs.map((d) => d.name).sort(), [...imported].sort());
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
