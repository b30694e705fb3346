// Opening from the page in the real window: a link and a client's folder reach the desktop
// through the program's own opener, on a private session bus with a stand-in file manager and a
// recording browser chosen through XDG_CONFIG_HOME/mimeapps.list. The card's SMS button hands the
// SMS program the one number the phone writes, an extension left out, and a phone that writes no
// one number gets no button.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";

import { seedInput } from "./card_page.mjs";
import { installRecordingHandler, withPrivateDesktop } from "./desktop.mjs";
import { css, invokeFromPage, present, settledScreenshot, waitForPage } from "./page.mjs";
import { backToBoard, openFromBoard, storeClients } from "./page_steps.mjs";
import { makeClientsFolder } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { waitForFile } from "./waiting.mjs";

test("the page opens a link and shows a client's folder through the desktop", async () => {
  await withPrivateDesktop(async (folders, calls) => {
    const browserOut = installRecordingHandler(folders.env, folders.root, "browser", [
      "x-scheme-handler/https",
    ]);
    const client = path.join(makeClientsFolder(folders, "clients"), "Иванов И.П");
    fs.mkdirSync(client);

    await runScenario(
      "opening",
      async ({ driver }) => {
        await waitForPage(driver);
        assert.deepEqual(
          await invokeFromPage(driver, "open_external_url", { url: " https://bank.ru/ипотека " }),
          { ok: null },
        );
        assert.equal(await waitForFile(browserOut), "https://bank.ru/ипотека\n");

        assert.deepEqual(await invokeFromPage(driver, "open_in_explorer", { path: client }), {
          ok: null,
        });
        assert.equal(fs.readFileSync(calls, "utf8"), `ShowFolders ${pathToFileURL(client).href}\n`);

        const refused = await invokeFromPage(driver, "open_external_url", {
          url: "javascript:alert(1)",
        });
        assert.deepEqual(refused, {
          err: "ссылка отклонена (разрешены https, mailto, sms, tel): javascript:alert(1)",
          type: "string",
        });
        const outside = await invokeFromPage(driver, "open_in_explorer", { path: folders.root });
        assert.deepEqual(outside, { err: "путь вне разрешённой папки", type: "string" });
        assert.equal(
          fs.readFileSync(calls, "utf8").split("\n").length,
          2,
          "a refusal reached the file manager",
        );
      },
      folders,
    );
  });
});

test("the card's SMS button opens the number its phone writes without the extension or the note after it, and a phone that writes two numbers has none", async () => {
  await withPrivateDesktop(async (folders) => {
    const smsOut = installRecordingHandler(folders.env, folders.root, "sms", [
      "x-scheme-handler/sms",
    ]);
    const smsButton = 'main header button[aria-label="Отправить SMS"]';
    const headerText = (driver) =>
      driver.executeScript("return document.querySelector('main header').innerText;");
    await runScenario(
      "card-sms",
      async ({ driver }) => {
        await waitForPage(driver);
        await storeClients(driver, [
          seedInput("c1", { name: "Лебедев Павел Ильич", phone: "+7 (812) 123-45-67 доб. 12" }),
          seedInput("c2", { name: "Орлова Анна Сергеевна", phone: "8 912 000 11 22 Иван" }),
          seedInput("c3", {
            name: "Зайцев Олег Петрович",
            phone: "8 912 000 11 22, 8 916 123 45 67",
          }),
        ]);

        await openFromBoard(driver, "Лебедев Павел Ильич");
        assert.match(await headerText(driver), /\+7 \(812\) 123-45-67 доб\. 12/);
        await settledScreenshot(driver, "card-sms-extension");
        await driver.findElement(css(smsButton)).click();
        assert.equal(await waitForFile(smsOut), "sms:+78121234567\n");

        // A number followed by a name: shown as typed, the link without the name.
        fs.rmSync(smsOut);
        await backToBoard(driver);
        await openFromBoard(driver, "Орлова Анна Сергеевна");
        assert.match(await headerText(driver), /8 912 000 11 22 Иван/);
        await settledScreenshot(driver, "card-sms-note");
        await driver.findElement(css(smsButton)).click();
        assert.equal(await waitForFile(smsOut), "sms:+79120001122\n");

        // Two numbers are no phone to show, and nothing to open, which would dial one of them.
        await backToBoard(driver);
        await openFromBoard(driver, "Зайцев Олег Петрович");
        assert.doesNotMatch(await headerText(driver), /912/);
        assert.equal(await present(driver, smsButton), false);
        await settledScreenshot(driver, "card-sms-none");
      },
      folders,
    );
  });
});
