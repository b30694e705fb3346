// The real window: its size and title, the carried page under its policy, the bridge, the page's
// storage across restarts, and how the program ends.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  closeWindow,
  dragThrough,
  execFileAsync,
  findWindow,
  invokeFromPage,
  makeFolders,
  runScenario,
  startDragSource,
  startSession,
  startSessionBus,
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

test("a new client still waiting for its autosave is kept when the window closes", async () => {
  const folders = makeFolders();
  const name = "Закрытов Пётр Ильич";
  const stored = async (driver) => {
    const answer = await invokeFromPage(driver, "list_clients", {});
    assert.ok(Array.isArray(answer.ok), `list_clients failed: ${answer.err}`);
    return answer.ok.map((client) => client.profile.name);
  };
  try {
    const first = await startSession(folders);
    try {
      const { driver } = first;
      await waitForPage(driver);
      await driver.wait(() => driver.executeScript("return !!document.querySelector('[data-testid=kanban-board]');"), 15_000);
      // The autosave's quiet time never ends in this page: only the close can send the card.
      await driver.executeScript(`
        const later = window.setTimeout;
        window.setTimeout = (fn, ms, ...rest) => (ms === 300 ? 0 : later(fn, ms, ...rest));`);
      await driver.findElement({ xpath: "//button[normalize-space()='Новый клиент']" }).click();
      await driver.wait(() => driver.executeScript("return !!document.querySelector('#new-client-name');"), 5_000);
      await driver.findElement({ css: "#new-client-name" }).sendKeys(name);
      await driver.findElement({ xpath: "//button[normalize-space()='Создать']" }).click();
      await driver.wait(
        () => driver.executeScript("return !!document.querySelector(`article[aria-label='${arguments[0]}']`);", name),
        15_000,
        "the new card is not on the board",
      );
      assert.deepEqual(await stored(driver), [], "the card was saved before the window closed");

      const id = await findWindow(title, folders.env);
      const pid = Number((await execFileAsync("xdotool", ["getwindowpid", id], { env: folders.env })).stdout);
      await closeWindow(id, folders.env);
      const running = () => {
        try {
          process.kill(pid, 0);
          return true;
        } catch {
          return false;
        }
      };
      for (let i = 0; i < 150 && running(); i++) await new Promise((r) => setTimeout(r, 100));
      assert.equal(running(), false, "the program did not end after its window closed");
    } finally {
      await first.stop().catch(() => {});
    }
    await runScenario("closed-with-pending-edit", async ({ driver }) => {
      await waitForPage(driver);
      assert.deepEqual(await stored(driver), [name]);
    }, folders);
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

test("files dropped on the window reach the page; a drag that leaves drops nothing", async () => {
  await runScenario("file-drop", async ({ driver, folders }) => {
    await waitForPage(driver);
    await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__drops = [];
      window.__VELLUMARK__.invoke("plugin:event|listen", {
        event: "drag-drop",
        handler: (e) => window.__drops.push(e.payload.paths),
      }).then(done);`);
    const files = ["скан паспорта.pdf", "справка.jpg"].map((name) => {
      const file = path.join(folders.root, name);
      fs.writeFileSync(file, "x");
      return file;
    });
    const source = await startDragSource(files, folders.env);
    try {
      // In over the page and back out to the source: released outside, nothing is handed over.
      await dragThrough([[1600, 100], [1590, 110], [1400, 200], [700, 400], [710, 410], [1400, 150], [1600, 120], [1610, 120]], folders.env);
      await new Promise((r) => setTimeout(r, 500));
      assert.deepEqual(await driver.executeScript("return window.__drops;"), []);

      await dragThrough([[1600, 100], [1590, 110], [1400, 200], [700, 400], [710, 410]], folders.env);
      await driver.wait(() => driver.executeScript("return window.__drops.length > 0;"), 15_000, "no drop event");
      assert.deepEqual(await driver.executeScript("return window.__drops;"), [files]);
      // The web view never opens a dropped file itself.
      await new Promise((r) => setTimeout(r, 300));
      assert.match(await driver.getCurrentUrl(), /^vellumark:\/\/app\//);
    } finally {
      source.stop();
    }
  });
});

test("a second start raises the running window instead of opening another", async () => {
  const folders = makeFolders();
  const bus = await startSessionBus(folders.env);
  try {
    const first = startProgram(bus.env);
    const id = await findWindow(title, bus.env);
    const second = await startProgram(bus.env).exited;
    assert.equal(second.code, 0, second.stderr);
    const { stdout } = await execFileAsync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { env: bus.env });
    assert.deepEqual(stdout.trim().split("\n"), [id]);
    await closeWindow(id, bus.env);
    assert.equal((await first.exited).code, 0);
  } finally {
    bus.stop();
    folders.remove();
  }
});
