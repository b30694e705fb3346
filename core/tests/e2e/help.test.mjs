// The help page in the real window: the guide reaches the desktop's browser (a recording one) as
// the address on the maker's server, the page can play H.264 step videos, a video missing on the
// server closes its player with the quiet notice that it is not published, and one whose server
// does not answer with a notice that says so. The maker's server is a small HTTPS server of the
// test, named to the program as its server; with no browser installed the guide's notice says
// what to install.

import assert from "node:assert/strict";
import fs from "node:fs";
import https from "node:https";
import { test } from "node:test";

import { installRecordingHandler, withoutDesktopPrograms } from "./desktop.mjs";
import {
  pageHas,
  settledScreenshot,
  toastScreenshot,
  untilMoment,
  waitForPage,
  waitForText,
} from "./page.mjs";
import { openFromSidebar } from "./page_steps.mjs";
import { makeFolders, setTestServer } from "./program.mjs";
import { appOrigin, makeCertificates, stopServer } from "./relay_server.mjs";
import { runScenario } from "./session.mjs";
import { until, waitForFile } from "./waiting.mjs";

// Where the program's page finds the help media on the maker's server at `origin`.
const helpBase = (origin) => `${origin}/promo/help`;

/** The maker's server as far as help goes: nothing is published, every request is recorded. */
async function startMediaServer() {
  const certificates = makeCertificates();
  const requests = []; // requests for help media; the frame's usage events go unrecorded
  let refusing = false;
  const server = https.createServer(
    { key: fs.readFileSync(certificates.keyFile), cert: fs.readFileSync(certificates.certFile) },
    (request, response) => {
      if (request.url.startsWith("/promo/help/")) requests.push(`${request.method} ${request.url}`);
      // A server that takes requests and ends their connections unanswered.
      if (refusing) return request.socket.destroy();
      // The page may read the answer: the maker's server answers the program's page across origins.
      response.writeHead(404, {
        "content-type": "text/plain",
        "access-control-allow-origin": appOrigin,
      });
      response.end("not published");
    },
  );
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  return {
    origin: `https://127.0.0.1:${server.address().port}`,
    certificates,
    requests,
    /** From now on every request ends without an answer. */
    refuse: () => {
      refusing = true;
    },
    stop: () => stopServer(server, certificates),
  };
}

const openHelp = (driver) => openFromSidebar(driver, "Инструкция", "Как работать с «Веллумарком»");

/** Opens the player of the page's `n`-th step video (from 1) and waits until it shows. */
async function openStepVideo(driver, n) {
  await driver
    .findElement({ xpath: `(//button[starts-with(normalize-space(), 'Видео шага')])[${n}]` })
    .click();
  await until(
    () => driver.executeScript("return document.querySelectorAll('video').length === 1;"),
    "no player",
  );
}

test("a step video missing on the server closes its player with the quiet notice", async () => {
  const media = await startMediaServer();
  const folders = makeFolders();
  setTestServer(folders, { origin: media.origin, caFile: media.certificates.caFile });
  try {
    await runScenario(
      "help-video-missing",
      async ({ driver }) => {
        await waitForPage(driver);
        await openHelp(driver);
        // The decoder of the step videos is there.
        const playable = await driver.executeScript(
          `return document.createElement("video").canPlayType('video/mp4; codecs="avc1.42E01E, mp4a.40.2"');`,
        );
        assert.match(playable, /^(probably|maybe)$/, "no H.264 decoder for the step videos");
        await settledScreenshot(driver, "help-page");
        assert.deepEqual(
          media.requests,
          [],
          "the page asked the server for something before the broker did",
        );

        await openStepVideo(driver, 1);
        assert.equal(
          await driver.executeScript("return document.querySelector('video').getAttribute('src');"),
          `${helpBase(media.origin)}/stage-1-client.mp4`,
        );
        assert.deepEqual(media.requests, [], "the player loaded before the broker pressed play");
        await settledScreenshot(driver, "help-video-open");
        await driver.executeScript(
          "document.querySelector('video').play().catch(() => undefined);",
        );
        await waitForText(driver, "Видео ещё не опубликовано", 20_000);
        await waitForText(driver, "Руководство PDF уже доступно — раздел расписан там полностью.");
        // The pointer rests on the notice, as a reader's does, so it stays open for the screenshot.
        await toastScreenshot(driver, "help-video-missing-notice");
        assert.equal(
          await driver.executeScript("return document.querySelectorAll('video').length;"),
          0,
        );
        assert.ok(
          media.requests.some((r) => r === "GET /promo/help/stage-1-client.mp4"),
          `the video was not asked for: ${media.requests.join(", ")}`,
        );

        // The server stops answering: the next video says that there is no connection to it, not
        // that it is unpublished. (The port stays taken, so no other server can answer instead.)
        media.refuse();
        await driver.actions().move({ x: 5, y: 5 }).perform();
        await until(
          async () => !(await pageHas(driver, "Видео ещё не опубликовано")),
          "the first notice did not go",
        );
        await openStepVideo(driver, 2);
        await driver.executeScript(
          "document.querySelector('video').play().catch(() => undefined);",
        );
        await waitForText(driver, "Видео не загрузилось", 30_000);
        await waitForText(
          driver,
          "Нет связи с сервером видео — проверьте подключение к интернету или попробуйте позже.",
        );
        await toastScreenshot(driver, "help-video-no-answer");
        assert.equal(await pageHas(driver, "Видео ещё не опубликовано"), false);
      },
      folders,
      { certificates: [{ host: "127.0.0.1", certificateFile: media.certificates.certFile }] },
    );
  } finally {
    await media.stop();
    folders.remove();
  }
});

test("the guide reaches the desktop's browser as its address on the maker's server", async () => {
  const folders = makeFolders();
  const browserOut = installRecordingHandler(folders.env, folders.root, "browser", [
    "x-scheme-handler/https",
  ]);
  try {
    await runScenario(
      "help-guide",
      async ({ driver }) => {
        await waitForPage(driver);
        await openHelp(driver);
        await driver
          .findElement({ xpath: "//button[normalize-space()='Открыть руководство (PDF)']" })
          .click();
        assert.equal(
          await waitForFile(browserOut),
          `${helpBase(folders.env.VELLUMARK_TEST_SERVER)}/broker-guide.pdf\n`,
        );
        // The opening has been answered and what the page made of it drawn.
        await untilMoment(driver, "answered:open_external_url");
        assert.equal(
          await driver.executeScript(
            "return document.querySelectorAll('[data-sonner-toast]').length;",
          ),
          0,
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("without a browser on the computer, the guide's notice says what to install", async () => {
  const folders = withoutDesktopPrograms(makeFolders());
  try {
    await runScenario(
      "help-guide-no-browser",
      async ({ driver }) => {
        await waitForPage(driver);
        await openHelp(driver);
        await driver
          .findElement({ xpath: "//button[normalize-space()='Открыть руководство (PDF)']" })
          .click();
        await waitForText(driver, "Не удалось открыть руководство");
        await waitForText(
          driver,
          "Нет браузера — установите браузер (например, firefox-esr) или выберите браузер по умолчанию",
        );
        await toastScreenshot(driver, "help-guide-no-browser");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
