// The command bridge of the real window: requests reach the core as the JSON text the page wrote,
// hostile messages are answered without harm, and nothing but the application's own top frame
// reaches the core.

import assert from "node:assert/strict";
import { test } from "node:test";

import { css, frameText, invokeFromPage, waitForPage } from "./page.mjs";
import { databaseFile, execFileAsync } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { patience, until } from "./waiting.mjs";

// The rows of the clients table, read from the database file itself.
async function storedProfiles(folders) {
  const { stdout } = await execFileAsync("sqlite3", [
    "-json",
    databaseFile(folders),
    "SELECT id, profile_json FROM clients ORDER BY id",
  ]);
  return JSON.parse(stdout || "[]");
}

test("one profile saved many times is stored in the one member order the page wrote", async () => {
  await runScenario("bridge-member-order", async ({ driver, folders }) => {
    await waitForPage(driver);
    const result = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const bridge = window.__VELLUMARK__;
      // A card as the page keeps it: members in no sorted order, nested objects and lists.
      const profile = {
        name: "Орлова Мария Сергеевна", phone: "+7 912 000-00-00", object: "квартира",
        values: { "borrower.last_name": "Орлова", "borrower.first_name": "Мария", "income.main": "120000",
                  "property.address": "Казань", "borrower.birth_date": "1990-05-01" },
        instances: [{ id: "co1", kind: "co_borrower", values: { z: 1, a: 2, m: 3 } }],
        docs: [], bankStates: { sber: "ready", vtb: "missing", alfa: "ready" }, missing: ["income.extra"],
        updatedTs: 1712345678000, folderLink: null, history: [], reminders: [],
      };
      for (let i = 0; i < 26; i++) profile["extra_" + String.fromCharCode(122 - i)] = i;
      const saves = [];
      for (let i = 0; i < 30; i++) {
        saves.push(bridge.invoke("upsert_client", { input: { id: "c" + String(i).padStart(2, "0"), stage: "new", profile } }));
      }
      // Two faults in one record: the one written first is reported, every time.
      const faults = [];
      for (let i = 0; i < 30; i++) {
        faults.push(bridge.invoke("upsert_client", { input: { stage: 7, id: 9, profile: {} } }).then(
          () => "accepted", (error) => error));
      }
      Promise.all([Promise.all(saves), Promise.all(faults)]).then(
        ([, errors]) => done({ written: JSON.stringify(profile), errors: [...new Set(errors)] }),
        (error) => done({ failed: String(error) }));`);
    assert.equal(result.failed, undefined, result.failed);
    assert.deepEqual(result.errors, [
      "invalid args `input` for command `upsert_client`: invalid type: integer `7`, expected string or map",
    ]);
    const rows = await storedProfiles(folders);
    assert.equal(rows.length, 30);
    assert.deepEqual([...new Set(rows.map((row) => row.profile_json))], [result.written]);
  });
});

test("deep, wide and huge messages are each answered and the program keeps answering", async () => {
  await runScenario("bridge-hostile-messages", async ({ driver }) => {
    await waitForPage(driver);
    await driver.manage().setTimeouts({ script: patience(120_000) });
    const answers = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const bridge = window.__VELLUMARK__;
      const nest = (levels, wrap) => {
        let value = 1;
        for (let i = 0; i < levels; i++) value = wrap(value);
        return value;
      };
      const wide = (members) => {
        const profile = {};
        for (let i = members; i > 0; i--) profile["m" + i] = i % 10;
        return profile;
      };
      const cases = [
        ["arrays 600 deep", "get_app_info", () => ({ deep: nest(600, (v) => [v]) })],
        ["objects 600 deep", "get_app_info", () => ({ deep: nest(600, (v) => ({ a: v })) })],
        ["arrays 100,000 deep", "get_app_info", () => ({ deep: nest(100000, (v) => [v]) })],
        ["objects 100,000 deep", "upsert_client", () => ({ input: { id: "deep", stage: "new", profile: nest(100000, (v) => ({ a: v })) } })],
        ["a profile of 100,000 members", "upsert_client", () => ({ input: { id: "wide1", stage: "new", profile: wide(100000) } })],
        ["a profile of 1,000,000 members", "upsert_client", () => ({ input: { id: "wide2", stage: "new", profile: wide(1000000) } })],
        ["a text of 32 MiB", "upsert_client", () => ({ input: { id: "huge", stage: "new", profile: { note: "я".repeat(16 << 20) } } })],
      ];
      const describe = (value) => {
        if (value && typeof value === "object" && value.profile) return "client " + value.id + " with " + Object.keys(value.profile).length + " members";
        return JSON.stringify(value);
      };
      (async () => {
        const out = [];
        for (const [what, command, args] of cases) {
          let answer;
          try {
            answer = "ok: " + describe(await bridge.invoke(command, args()));
          } catch (error) {
            answer = typeof error === "string" ? "err: " + error : "not a text: " + String(error);
          }
          const alive = await bridge.invoke("get_app_info", {}).then((info) => info.name, String);
          out.push([what, answer, alive]);
        }
        return out;
      })().then(done, (error) => done(String(error)));`);
    const tooDeep = "err: invalid bridge message: nested deeper than 512 levels";
    assert.ok(Array.isArray(answers), String(answers));
    const byCase = Object.fromEntries(
      answers.map(([what, answer, alive]) => [what, { answer, alive }]),
    );
    for (const [what, { alive }] of Object.entries(byCase)) assert.equal(alive, "Веллумарк", what);
    assert.equal(byCase["arrays 600 deep"].answer, tooDeep);
    assert.equal(byCase["objects 600 deep"].answer, tooDeep);
    // The page's own writer gives up on these before anything is sent; the refusal is its text.
    assert.match(byCase["arrays 100,000 deep"].answer, /^err: /);
    assert.match(byCase["objects 100,000 deep"].answer, /^err: /);
    assert.equal(
      byCase["a profile of 100,000 members"].answer,
      "ok: client wide1 with 100000 members",
    );
    assert.equal(
      byCase["a profile of 1,000,000 members"].answer,
      "ok: client wide2 with 1000000 members",
    );
    assert.equal(byCase["a text of 32 MiB"].answer, "ok: client huge with 1 members");
  });
});

test("a frame inside the page cannot reach the core", async () => {
  await runScenario("bridge-frames", async ({ driver }) => {
    await waitForPage(driver);
    // A frame as the page's previews are made (sandboxed: no scripts, no origin of its own),
    // whose document tries the core as soon as it loads, and a data: frame, which the page's
    // policy no longer lets load at all.
    const attempt = (value) =>
      `parent.__VELLUMARK__.invoke('set_setting', { key: 'printer', value: '${value}' })`;
    await driver.executeScript(
      `const preview = document.createElement("iframe");
       preview.id = "preview";
       preview.setAttribute("sandbox", "");
       preview.srcdoc = arguments[0];
       const data = document.createElement("iframe");
       data.id = "data";
       data.src = "data:text/html,<p>form</p>";
       document.body.append(preview, data);`,
      `<p>форма</p><img src="x" onerror="${attempt("img")}"><script>${attempt("script")}</script>`,
    );
    await until(
      async () => /форма/.test(await frameText(driver, "#preview")),
      "the preview frame did not show",
    );
    assert.equal(await frameText(driver, "#data"), "", "a data: frame loaded");

    // What a script of the preview could try, were it let run: the message handler, the bridge
    // object of the page around it, and the bridge's own event on that page.
    await driver.switchTo().frame(await driver.findElement(css("#preview")));
    const tried = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const outcome = (attempt) => {
        try {
          attempt();
          return "reached";
        } catch (error) {
          return error.name;
        }
      };
      const request = '1 {"cmd":"set_setting","args":{"key":"printer","value":"event"}}';
      done({
        handler: outcome(() => window.webkit.messageHandlers.vellumark.postMessage("{}")),
        invoke: outcome(() => ${attempt("invoke")}),
        event: outcome(() =>
          parent.dispatchEvent(new CustomEvent("vellumark-bridge-request", { detail: request, cancelable: true }))),
      });`);
    await driver.switchTo().defaultContent();
    assert.deepEqual(tried, {
      handler: "TypeError",
      invoke: "SecurityError",
      event: "SecurityError",
    });
    // The frame's document has loaded (its image failed, its script was parsed), and commands are
    // answered in the order sent: a request of the frame would have been answered before this.
    assert.deepEqual(await invokeFromPage(driver, "get_setting", { key: "printer" }), { ok: null });
  });
});

test("the top frame cannot be sent away from the program's page", async () => {
  await runScenario("bridge-top-frame", async ({ driver }) => {
    await waitForPage(driver);
    for (const away of [
      `location.href = "about:blank"`,
      `location.replace("about:blank")`,
      `window.open("about:blank", "_self")`,
      `location.href = "https://example.invalid/"`,
    ]) {
      // The page sends a command once the navigation has asked the window (its scheduler's timer
      // runs before a timer the page sets after it, and the window takes the page's requests in
      // order); the answer reaches the page only while the page still stands, so a page sent away
      // never answers and the script runs out of time.
      const answer = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         ${away};
         setTimeout(() => window.__VELLUMARK__.invoke("get_app_info", {}).then(
           (info) => done(info.name), (error) => done(String(error))));`,
      );
      assert.equal(answer, "Веллумарк", away);
      assert.match(await driver.getCurrentUrl(), /^vellumark:\/\/app\//, away);
      assert.equal(
        await driver.executeScript(
          "return (document.getElementById('root')?.childElementCount ?? 0) > 0;",
        ),
        true,
        `${away}: the page is gone`,
      );
    }
  });
});

test("the window refuses to show a data: address", async () => {
  await runScenario("bridge-data-address", async ({ driver }) => {
    await waitForPage(driver);
    await driver.get("data:text/html,<p>not the application</p>");
    // The page still answers, after the window has decided on the address.
    assert.deepEqual(await invokeFromPage(driver, "get_app_info"), {
      ok: { name: "Веллумарк", version: "0.2.10", platform: "linux" },
    });
    assert.match(await driver.getCurrentUrl(), /^vellumark:\/\/app\//);
  });
});
