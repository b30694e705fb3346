// Opening from the page in the real window: a link and a client's folder reach the desktop
// through the program's own opener, on a private session bus with a stand-in file manager and a
// recording browser chosen through XDG_CONFIG_HOME/mimeapps.list.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";

import { installRecordingHandler, withPrivateDesktop } from "./desktop.mjs";
import { invokeFromPage, waitForPage } from "./page.mjs";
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
