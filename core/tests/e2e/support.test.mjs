// The support page in the real window against a relay of our own, named to the program as its
// server: a new installation registers after the relay refuses its list, a question with a
// screenshot reaches the relay as multipart form data and the answer shows at the next poll;
// personal data is refused before anything is sent; the relay's failures show their texts, and
// nothing it sends runs in the page.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  button,
  css,
  pageHas,
  settle,
  settledScreenshot,
  toastScreenshot,
  waitForPage,
  waitForText,
} from "./page.mjs";
import { closeDialog, openFromSidebar } from "./page_steps.mjs";
import { makeFolders, setTestServer, settingsFile, writeSettings } from "./program.mjs";
import { startRelayServer } from "./relay_server.mjs";
import { runScenario } from "./session.mjs";
import { until } from "./waiting.mjs";

const relayKey = process.env.VELLUMARK_RELAY_KEY ?? "";

const list = "GET /api/v1/appeals";
const post = "POST /api/v1/appeals";
const challenge = "GET /api/v1/device/challenge";
const register = "POST /api/v1/device/sig";

const uuidV4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
// The smallest valid PNG: one transparent pixel.
const onePixelPng = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==",
  "base64",
);

/** Presses "Понятно" in the dialog that says a message was sent, and waits until it has gone. */
const closeSentDialog = (driver) => closeDialog(driver, "Понятно");

/** Replaces a field's content the way typing does, so that the page hears it. */
function setField(driver, selector, value) {
  return driver.executeScript(
    `const field = document.querySelector(arguments[0]);
     const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    selector,
    value,
  );
}

/** True when a fetch from the page reaches the relay: the web view trusts its certificate. */
function webViewReaches(driver, relay) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then(() => done(true), () => done(false));`,
    `${relay.origin}/relay/probe`,
  );
}

/** The relay requests of the page, without the trust probe. */
const pageRoutes = (relay) => relay.requests.map((r) => r.route).filter((r) => r !== "GET /probe");

const cardCount = (driver) =>
  driver.executeScript("return document.querySelectorAll('[data-appeal-id]').length;");

const alertText = (driver) =>
  driver.executeScript("return document.querySelector('[role=alert]')?.textContent ?? null;");

const openSupportPage = (driver) => openFromSidebar(driver, "Поддержка", "Мои обращения и ответы");

/**
 * Runs a scenario with a fresh relay and program. `prepare(relay, folders)` runs before the
 * program starts.
 */
async function withRelay(name, body, { difficulty = 3, prepare } = {}) {
  const relay = await startRelayServer({ relayKey, difficulty });
  const folders = makeFolders();
  setTestServer(folders, { origin: relay.origin, caFile: relay.certificates.caFile });
  try {
    prepare?.(relay, folders);
    await runScenario(
      name,
      async (session) => {
        await waitForPage(session.driver);
        assert.ok(
          await webViewReaches(session.driver, relay),
          `the web view does not trust the test relay's certificate (TLS: ${relay.tlsErrors.join("; ") || "no answer"})`,
        );
        await body(session, relay);
      },
      folders,
    );
  } finally {
    await relay.stop();
    folders.remove();
  }
}

test("a new installation registers after a refused list, sends a question with a screenshot and sees the answer at the next poll", async () => {
  let folders;
  await withRelay(
    "support-answered",
    async ({ driver }, relay) => {
      await openSupportPage(driver);
      await until(
        () => relay.of(list).length >= 2,
        "the list was not asked again after the 403",
        30_000,
      );
      assert.deepEqual(pageRoutes(relay), [list, challenge, register, list]);

      const [firstList, asked, registration, retried] = relay.requests.filter(
        (r) => r.route !== "GET /probe",
      );
      const deviceId = firstList.headers["x-device-id"];
      assert.match(deviceId, uuidV4);
      assert.equal(
        firstList.headers["x-device-sig"],
        undefined,
        "the first list carries no signature",
      );
      assert.equal(firstList.headers["x-relay-key"], relayKey);
      assert.equal(firstList.headers["content-type"], "application/json");
      assert.equal(asked.headers["x-device-id"], deviceId);
      assert.deepEqual(Object.keys(registration.body), ["device_id", "pow"]);
      assert.deepEqual(Object.keys(registration.body.pow), ["seed", "ts", "sig", "nonce"]);
      const issued = retried.headers["x-device-sig"];
      assert.match(issued ?? "", /^dsig-/, "the retried list carries the issued signature");
      // The preflights were answered for the page's own origin.
      assert.ok(
        relay.preflights.some(
          (p) => p.path === "/relay/api/v1/appeals" && p.origin === "vellumark://app",
        ),
      );

      const settings = JSON.parse(fs.readFileSync(settingsFile(folders), "utf8"));
      assert.equal(settings.device_id, deviceId);
      assert.equal(settings.device_sig, issued);
      assert.equal(fs.statSync(settingsFile(folders)).mode & 0o777, 0o600);
      await waitForText(
        driver,
        "Обращений пока нет — задайте вопрос или отправьте пожелание справа.",
      );

      const shot = path.join(folders.root, "экран печати.png");
      fs.writeFileSync(shot, onePixelPng);
      // Enter as a key, as a person starts a new line.
      await driver
        .findElement(css("#appeal-text"))
        .sendKeys("Не вижу принтер в окне печати.", "\uE007", "Что проверить?");
      await driver.findElement(css('input[type="file"]')).sendKeys(shot);
      await waitForText(driver, "экран печати.png");
      const send = await driver.findElement(button("Отправить вопрос"));
      assert.equal(await send.isEnabled(), false, "no send before the confirmation");
      await driver.findElement(css('input[type="checkbox"]')).click();
      await settledScreenshot(driver, "support-question-ready");
      await send.click();
      await waitForText(driver, "Сообщение отправлено");
      await waitForText(driver, "Вопрос ушёл разработчику.");
      await settledScreenshot(driver, "support-sent-dialog");

      const [sent] = relay.of(post);
      assert.equal(sent.multipart, true);
      assert.deepEqual(sent.body, [
        ["device_id", deviceId],
        ["kind", "question"],
        // Form data carries line breaks as CR LF, as every browser sends them.
        ["text", "Не вижу принтер в окне печати.\r\nЧто проверить?"],
        ["category", ""],
        ["region", ""],
        ["app_version", "Веллумарк 0.2.10"],
        ["page", "/wishes"],
        ["confirm_no_pii", "true"],
        ["attachments", { file: "экран печати.png", type: "image/png", size: onePixelPng.length }],
      ]);
      assert.equal(sent.headers["x-device-id"], undefined);
      await until(
        () => relay.events.some((e) => e.e === "appeal-sent" && e.d === "question"),
        "no appeal-sent event",
      );

      await closeSentDialog(driver);
      await until(async () => (await cardCount(driver)) === 1, "the sent question is not listed");
      await waitForText(driver, "экран печати.png · 1 КБ");

      // The answer arrives on the relay; the page shows it at its next poll, untouched.
      const listsBefore = relay.of(list).length;
      relay.addItem(deviceId, {
        role: "bot",
        kind: "question",
        created_at: Math.floor(Date.now() / 1000),
        text: "Откройте «Настройки» → «Принтер».\nВыберите принтер и напечатайте тестовую страницу.",
      });
      await until(
        async () => (await cardCount(driver)) === 2,
        "the answer did not show within one poll",
        50_000,
      );
      assert.ok(relay.of(list).length > listsBefore);
      const answerText = await driver.executeScript(
        "return [...document.querySelectorAll('[data-appeal-id]')][1].querySelector('p').innerText;",
      );
      assert.equal(
        answerText,
        "Откройте «Настройки» → «Принтер».\nВыберите принтер и напечатайте тестовую страницу.",
      );
      await waitForText(driver, "Разработчик");
      await settle(driver);
    },
    {
      prepare: (_, made) => {
        folders = made;
      },
    },
  );
});

test("a challenge no device can meet is refused at once and the page says why", async () => {
  await withRelay(
    "support-hopeless-challenge",
    async ({ driver }, relay) => {
      await openSupportPage(driver);
      // Refused without a try: the message shows once the second list is refused, not after
      // millions of digests.
      const refused =
        "Сервер поддержки запросил слишком сложную проверку (сложность 64) — повторите позже.";
      await waitForText(driver, refused);
      assert.equal(await alertText(driver), `Не удалось загрузить обращения: ${refused}`);
      assert.deepEqual(pageRoutes(relay), [list, challenge, list]);
      await settledScreenshot(driver, "support-hopeless-challenge");
    },
    { difficulty: 64 },
  );
});

test("personal data is refused before anything is sent, a wish goes as JSON, and relay failures show their texts", async () => {
  const deviceId = "5d0a7c1e-2b3c-4d5e-8f90-a1b2c3d4e5f6";
  const hostile = '<img src="x" onerror="window.__pwned = 1"><b>жирный</b>';
  let folders;
  await withRelay(
    "support-errors",
    async ({ driver }, relay) => {
      await openSupportPage(driver);
      await until(async () => (await cardCount(driver)) === 2, "the stored list did not show");
      assert.deepEqual(pageRoutes(relay), [list], "a registered device asks once");
      // What the relay sends stays text.
      await waitForText(driver, hostile);
      assert.equal(
        await driver.executeScript(
          "return document.querySelectorAll('[data-appeal-id] img, [data-appeal-id] b').length;",
        ),
        0,
      );
      assert.equal(await driver.executeScript("return window.__pwned ?? null;"), null);

      // Personal data in the text, in the region of a wish, and in a log file: refused, nothing sent.
      await driver.findElement(css("#appeal-text")).sendKeys("Перезвоните мне: 8 (912) 000-11-22");
      await driver.findElement(button("Отправить вопрос")).click();
      await waitForText(driver, "В тексте похожие на персональные данные: телефон.");

      await driver.findElement(button("Пожелание")).click();
      await setField(driver, "#appeal-text", "Добавьте банк «Примбанк»");
      await driver.findElement(css("#wish-region")).sendKeys("ivan.petrov@mail.ru");
      await driver.findElement(button("Отправить пожелание")).click();
      await waitForText(driver, "В тексте похожие на персональные данные: email.");

      const log = path.join(folders.root, "client.log");
      fs.writeFileSync(log, "2025-03-05 14:07:55 звонок клиенту 79120001122\n");
      await driver.findElement(css('input[type="file"]')).sendKeys(log);
      await waitForText(driver, "В текстовом файле найдены похожие на персональные данные номера.");
      assert.equal(await pageHas(driver, "Выбранные вложения"), false);
      assert.equal(
        await driver.executeScript(
          "return !!document.querySelector('[aria-label=\"Выбранные вложения\"]');",
        ),
        false,
      );
      assert.equal(relay.of(post).length, 0, "nothing was sent");

      // A wish with a topic and a region typed with blanks around it goes as JSON.
      await setField(driver, "#wish-region", "  Новороссийск  ");
      await driver.findElement(css("#wish-topic")).click();
      await until(
        () => driver.executeScript("return !!document.querySelector('[role=option]');"),
        "the topics did not open",
      );
      await driver
        .findElement({ xpath: "//*[@role='option'][normalize-space()='Интерфейс']" })
        .click();
      let topic;
      await until(
        async () =>
          (topic = await driver.executeScript(
            "return document.querySelector('#wish-topic').textContent;",
          )) === "Интерфейс",
        () => `the topic was not chosen: ${JSON.stringify(topic)}`,
      );
      await settledScreenshot(driver, "support-wish-form");
      await driver.findElement(button("Отправить пожелание")).click();
      await waitForText(driver, "Пожелание принято — спасибо!");
      const [wish] = relay.of(post);
      assert.equal(wish.multipart, false);
      assert.deepEqual(wish.body, {
        device_id: deviceId,
        kind: "wish",
        text: "Добавьте банк «Примбанк»",
        category: "Интерфейс",
        region: "Новороссийск",
        app_version: "Веллумарк 0.2.10",
        page: "/wishes",
      });
      await closeSentDialog(driver);
      await until(async () => (await cardCount(driver)) === 3, "the sent wish is not listed");

      // Failures of the relay: the cause in the broker's words, and the list that was shown stays.
      const failures = [
        [
          { status: 401, json: { detail: "relay key refused" } },
          "Нет доступа к серверу поддержки.",
        ],
        [
          { status: 500, json: { detail: "Сервер поддержки на обслуживании до 15:00" } },
          "Сервер поддержки на обслуживании до 15:00",
        ],
        [
          { status: 502, text: "<html>Bad Gateway</html>" },
          "Сервер поддержки ответил ошибкой HTTP 502 (Bad Gateway).",
        ],
        [{ status: 200, json: { device_sig: "dsig-other" } }, "ответ сервера без списка обращений"],
        [
          { status: 200, text: "<html>captive portal</html>" },
          "Сервер поддержки прислал ответ, который программа не понимает.",
        ],
        // The web view asks again on another connection when one ends unanswered, as often as it
        // holds idle ones to the server; the server ends them all.
        [
          { hangUp: true, always: true },
          "Нет связи с сервером поддержки — проверьте подключение к интернету или попробуйте позже.",
        ],
      ];
      for (const [reply, message] of failures) {
        relay.script(list, reply);
        await driver.findElement(button("Обновить")).click();
        const expected = `Не удалось загрузить обращения: ${message}`;
        await until(async () => (await alertText(driver)) === expected, `no "${expected}"`);
        relay.unscript(list);
        assert.equal(await cardCount(driver), 3, "the shown list stays");
      }
      assert.equal(await pageHas(driver, "Load failed"), false);

      // A message the server takes and never answers: the form keeps it and says why.
      relay.script(post, { hangUp: true, always: true });
      await setField(driver, "#appeal-text", "Добавьте банк «Примбанк»");
      await driver.findElement(button("Отправить пожелание")).click();
      await waitForText(driver, "Не удалось отправить");
      await waitForText(
        driver,
        "Нет связи с сервером поддержки — проверьте подключение к интернету или попробуйте позже.",
      );
      assert.equal(
        await driver.executeScript("return document.querySelector('#appeal-text').value;"),
        "Добавьте банк «Примбанк»",
      );
      await toastScreenshot(driver, "support-no-answer");
    },
    {
      prepare: (relay, made) => {
        folders = made;
        writeSettings(made, { device_id: deviceId, device_sig: "dsig-known" }, { mode: 0o600 });
        relay.register(deviceId, "dsig-known");
        const now = Math.floor(Date.now() / 1000);
        relay.addItem(deviceId, {
          role: "user",
          kind: "wish",
          category: "Добавить банк",
          region: "Краснодарский край",
          created_at: now - 86_400,
          text: "Добавьте банк «Кубань Кредит».\nПринимает анкеты в электронном виде.",
        });
        relay.addItem(deviceId, {
          role: "bot",
          kind: "wish",
          created_at: now - 3_600,
          text: hostile,
        });
      },
    },
  );
});
