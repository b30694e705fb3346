// The real window: its size and title, the carried page under its policy, the bridge, the page's
// storage across restarts, and how the program ends.

import assert from "node:assert/strict";
import { test } from "node:test";

import {
  closeWindow,
  execFileAsync,
  findWindow,
  invokeFromPage,
  makeFolders,
  runScenario,
  startProgram,
  waitForPage,
  windowSize,
} from "./harness.mjs";

const title = "Веллумарк";

test("the window is titled Веллумарк, opens at 1440x900 and keeps at least 1100x700", async () => {
  await runScenario("window-size", async ({ driver, folders }) => {
    const id = await findWindow(title, folders.env);
    assert.deepEqual(await windowSize(id, folders.env), { width: 1440, height: 900 });
    const { stdout: hints } = await execFileAsync("xprop", ["-id", id, "WM_NORMAL_HINTS"], { env: folders.env });
    assert.match(hints, /program specified minimum size: 1100 by 700/);

    await driver.manage().window().setRect({ width: 800, height: 500 });
    const shrunk = await driver.manage().window().getRect();
    assert.ok(shrunk.width >= 1100 && shrunk.height >= 700, JSON.stringify(shrunk));
    await driver.manage().window().setRect({ width: 1700, height: 1000 });
    const grown = await driver.manage().window().getRect();
    assert.deepEqual([grown.width, grown.height], [1700, 1000]);
  });
});

test("the carried page renders under its content security policy", async () => {
  await runScenario("page", async ({ driver }) => {
    await waitForPage(driver);
    assert.match(await driver.getCurrentUrl(), /^vellumark:\/\/app\//);
    // An inline script is refused by the served policy.
    const violation = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      document.addEventListener("securitypolicyviolation", (e) => done(e.violatedDirective), { once: true });
      const script = document.createElement("script");
      script.textContent = "window.inlineRan = true";
      document.body.appendChild(script);
      setTimeout(() => done(window.inlineRan ? "ran" : "no event"), 3000);`);
    assert.match(violation, /^script-src/);
  });
});

test("the page reaches the core through the bridge, with plain-text refusals", async () => {
  await runScenario("bridge", async ({ driver }) => {
    await waitForPage(driver);
    assert.deepEqual(await invokeFromPage(driver, "get_app_info"), {
      ok: { name: "Веллумарк", version: "0.2.10", platform: "linux" },
    });
    assert.deepEqual(await invokeFromPage(driver, "plugin:window|set_title", { title: "x" }), {
      err: "Command plugin:window|set_title not allowed by ACL",
      type: "string",
    });
    assert.deepEqual(await invokeFromPage(driver, "no_such_command", {}), {
      err: "Command no_such_command not found",
      type: "string",
    });
    // Requests in flight together each settle once.
    const answers = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const bridge = window.__VELLUMARK__;
      Promise.allSettled([bridge.invoke("get_app_info"), bridge.invoke("nope"), bridge.invoke("get_app_info")])
        .then((all) => done(all.map((r) => r.status)));`);
    assert.deepEqual(answers, ["fulfilled", "rejected", "fulfilled"]);
  });
});

test("the page cannot navigate the window away from the application", async () => {
  await runScenario("navigation-lock", async ({ driver }) => {
    await waitForPage(driver);
    await driver.executeScript("window.location.href = 'https://example.invalid/'; window.open('https://example.invalid/');");
    await new Promise((r) => setTimeout(r, 500));
    assert.match(await driver.getCurrentUrl(), /^vellumark:\/\/app\//);
    assert.equal((await driver.getAllWindowHandles()).length, 1);
  });
});

test("the page's local storage is kept across a restart", async () => {
  const folders = makeFolders();
  try {
    await runScenario("storage-first-run", async ({ driver }) => {
      await waitForPage(driver);
      await driver.executeScript("localStorage.setItem('vellumark-e2e', 'kept');");
    }, folders);
    await runScenario("storage-second-run", async ({ driver }) => {
      await waitForPage(driver);
      assert.equal(await driver.executeScript("return localStorage.getItem('vellumark-e2e');"), "kept");
    }, folders);
  } finally {
    folders.remove();
  }
});

test("closing the window ends the program with exit code 0", async () => {
  const folders = makeFolders();
  try {
    const program = startProgram(folders.env);
    const id = await findWindow(title, folders.env);
    await closeWindow(id, folders.env);
    const result = await program.exited;
    assert.deepEqual([result.code, result.signal], [0, null], result.stderr);
  } finally {
    folders.remove();
  }
});

test("without a display the program ends with exit code 101 and says why", async () => {
  const folders = makeFolders();
  try {
    const env = { ...folders.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const result = await startProgram(env).exited;
    assert.equal(result.code, 101);
    assert.match(result.stderr, /^error while running Vellumark: cannot open display/m);
  } finally {
    folders.remove();
  }
});
