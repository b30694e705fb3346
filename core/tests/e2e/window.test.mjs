// The real window: its size and title, the carried page under its policy, the bridge, the page's
// storage across restarts, and how the program ends.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { startSessionBus } from "./desktop.mjs";
import {
  closeWindow,
  findWindow,
  mainWindowTitle,
  programWindow,
  visibleWindows,
  windowSize,
} from "./display.mjs";
import { dragThrough, intoThePage, noteDragEvents, startDragSource } from "./drags.mjs";
import { invokeFromPage, waitFor, waitForPage } from "./page.mjs";
import { loadPageModules } from "./page_modules.mjs";
import {
  createClientOnBoard,
  createClientWaitingForAutosave,
  openFromBoard,
  storedClients,
} from "./page_steps.mjs";
import {
  execFileAsync,
  exitRecordingBinary,
  makeFolders,
  settingsFile,
  startProgram,
} from "./program.mjs";
import { runScenario, startSession } from "./session.mjs";
import { until, waitForFileLine } from "./waiting.mjs";

test("the window is titled Веллумарк, opens at 1440x900 and keeps at least 1100x700", async () => {
  await runScenario("window-size", async ({ driver, folders }) => {
    const id = await findWindow(mainWindowTitle, folders.env);
    assert.deepEqual(await windowSize(id, folders.env), { width: 1440, height: 900 });
    const { stdout: hints } = await execFileAsync("xprop", ["-id", id, "WM_NORMAL_HINTS"], {
      env: folders.env,
    });
    assert.match(hints, /program specified minimum size: 1100 by 700/);

    await driver.manage().window().setRect({ width: 800, height: 500 });
    const shrunk = await driver.manage().window().getRect();
    assert.ok(shrunk.width >= 1100 && shrunk.height >= 700, JSON.stringify(shrunk));
    await driver.manage().window().setRect({ width: 1700, height: 1000 });
    const grown = await driver.manage().window().getRect();
    assert.deepEqual([grown.width, grown.height], [1700, 1000]);
  });
});

test("the window carries the application icon in each of its sizes", async () => {
  const folders = makeFolders();
  try {
    const program = startProgram(folders.env);
    const id = await programWindow(program, folders.env);
    // The icons as the desktop reads them: width, height, then that many pixels, one after another
    // (xprop shows only the first 250000 bytes of a property unless told otherwise).
    const { stdout } = await execFileAsync(
      "xprop",
      ["-id", id, "-len", "4000000", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
      {
        env: folders.env,
        maxBuffer: 64 * 1024 * 1024,
      },
    );
    const numbers = stdout
      .slice(stdout.indexOf("=") + 1)
      .split(",")
      .map(Number);
    const sizes = [];
    for (let at = 0; at + 1 < numbers.length; at += 2 + numbers[at] * numbers[at + 1]) {
      sizes.push(`${numbers[at]}x${numbers[at + 1]}`);
    }
    assert.deepEqual(
      sizes.sort((a, b) => parseInt(a) - parseInt(b)),
      ["16x16", "24x24", "32x32", "48x48", "64x64", "256x256"],
    );
    await closeWindow(id, folders.env);
    assert.equal((await program.exited).code, 0);
  } finally {
    folders.remove();
  }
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
      if (window.inlineRan) done("ran");`);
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
    // The page asks the window once more after both attempts have gone to it (the page's
    // navigation timer runs before a timer set after it, and the window takes the page's requests
    // in order): the answer comes only while the page still stands.
    const answer = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.location.href = "https://example.invalid/";
       window.open("https://example.invalid/");
       setTimeout(() => window.__VELLUMARK__.invoke("get_app_info", {}).then(
         (info) => done(info.name), (error) => done(String(error))));`,
    );
    assert.equal(answer, "Веллумарк");
    assert.match(await driver.getCurrentUrl(), /^vellumark:\/\/app\//);
    assert.equal((await driver.getAllWindowHandles()).length, 1);
  });
});

test("the page's local storage is kept across a restart", async () => {
  const folders = makeFolders();
  try {
    await runScenario(
      "storage-first-run",
      async ({ driver }) => {
        await waitForPage(driver);
        await driver.executeScript("localStorage.setItem('vellumark-e2e', 'kept');");
      },
      folders,
    );
    await runScenario(
      "storage-second-run",
      async ({ driver }) => {
        await waitForPage(driver);
        assert.equal(
          await driver.executeScript("return localStorage.getItem('vellumark-e2e');"),
          "kept",
        );
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

// Every entry below `folder` (not following links) with its permission bits, by path. WebKit
// writes there meanwhile: an entry that is gone by the time it is looked at is passed over.
function modesUnder(folder) {
  const found = [];
  const gone = (error) => {
    if (error.code !== "ENOENT") throw error;
  };
  let entries = [];
  try {
    entries = fs.readdirSync(folder, { withFileTypes: true });
  } catch (error) {
    gone(error);
  }
  for (const entry of entries) {
    const full = path.join(folder, entry.name);
    try {
      found.push({ path: full, mode: fs.lstatSync(full).mode & 0o777, file: entry.isFile() });
    } catch (error) {
      gone(error);
      continue;
    }
    if (entry.isDirectory()) found.push(...modesUnder(full));
  }
  return found;
}

// The web view's storage holds what the page keeps of the broker's work; WebKit's own processes
// write it with the mask they were started with, so it is private the moment it is made, not
// once a later start tightens it.
test("the web view's state folder and what WebKit writes in it are private from the first start", async () => {
  const folders = makeFolders();
  const state = path.join(folders.env.XDG_STATE_HOME, "ru.vellumark.desktop");
  try {
    assert.equal(fs.existsSync(state), false);
    await runScenario(
      "storage-private",
      async ({ driver }) => {
        await waitForPage(driver);
        await driver.executeScript("localStorage.setItem('vellumark-e2e', 'private');");
        // WebKit writes the page's storage in its own time: wait until a file holds it.
        await until(
          () =>
            modesUnder(state).some(({ path: found, file }) => {
              if (!file || !/localstorage/i.test(found)) return false;
              try {
                return fs.readFileSync(found).includes("vellumark-e2e");
              } catch (error) {
                if (error.code !== "ENOENT") throw error;
                return false;
              }
            }),
          "the page's local storage is on disk",
        );
        const open = [{ path: state, mode: fs.statSync(state).mode & 0o777 }, ...modesUnder(state)]
          .filter(({ mode }) => (mode & 0o077) !== 0)
          .map(
            ({ path: file, mode }) => `${path.relative(state, file) || "."} ${mode.toString(8)}`,
          );
        assert.deepEqual(open, []);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

test("closing the window ends the program with exit code 0", async () => {
  const folders = makeFolders();
  try {
    const program = startProgram(folders.env);
    const id = await programWindow(program, folders.env);
    await closeWindow(id, folders.env);
    const result = await program.exited;
    assert.deepEqual([result.code, result.signal], [0, null], result.stderr);
  } finally {
    folders.remove();
  }
});

// The names of the clients in the database, as the page lists them.
async function storedClientNames(driver) {
  return (await storedClients(driver)).map((client) => client.profile.name);
}

// A new session on `folders` finds the client `name`, and no other, in the database.
function keptAfterRestart(folders, scenario, name) {
  return runScenario(
    scenario,
    async ({ driver }) => {
      await waitForPage(driver);
      assert.deepEqual(await storedClientNames(driver), [name]);
    },
    folders,
  );
}

// Creates a client whose card waits for its autosave, and checks that nothing was stored yet.
async function createUnsavedClient(driver, name) {
  await waitForPage(driver);
  await createClientWaitingForAutosave(driver, name);
  assert.deepEqual(
    await storedClientNames(driver),
    [],
    "the card was saved before the program ended",
  );
}

test("a new client still waiting for its autosave is kept when the window closes", async () => {
  const folders = makeFolders();
  const name = "Закрытов Пётр Ильич";
  try {
    const first = await startSession(folders);
    try {
      const { driver } = first;
      await createUnsavedClient(driver, name);
      const id = await findWindow(mainWindowTitle, folders.env);
      const pid = Number(
        (await execFileAsync("xdotool", ["getwindowpid", id], { env: folders.env })).stdout,
      );
      await closeWindow(id, folders.env);
      const running = () => {
        try {
          process.kill(pid, 0);
          return true;
        } catch {
          return false;
        }
      };
      await until(() => !running(), "the program did not end after its window closed");
    } finally {
      await first.stop().catch(() => {});
    }
    await keptAfterRestart(folders, "closed-with-pending-edit", name);
  } finally {
    folders.remove();
  }
});

// Starts a session whose exit code is noted, leaves the new client `name` waiting for its
// autosave, has `end(driver, folders)` end the program, and checks that it ended with `code` and
// that a new session finds the client.
async function endWithPendingEdit({ name, scenario, end, code }) {
  const folders = makeFolders();
  const exitFile = path.join(folders.root, "exit-code");
  try {
    const first = await startSession(folders, { binary: exitRecordingBinary(folders, exitFile) });
    try {
      await createUnsavedClient(first.driver, name);
      await end(first.driver, folders);
      assert.equal(await waitForFileLine(exitFile), code, `${scenario}: another exit code`);
    } finally {
      await first.stop().catch(() => {});
    }
    await keptAfterRestart(folders, scenario, name);
  } finally {
    folders.remove();
  }
}

test("a requested exit saves the edit still waiting for its autosave and ends with the asked code", () =>
  endWithPendingEdit({
    name: "Выходов Семён Ильич",
    scenario: "exited-with-pending-edit",
    // The reply may or may not reach the page before it goes.
    end: (driver) =>
      invokeFromPage(driver, "automation_request_exit", { code: 42 }).catch(() => {}),
    code: "42",
  }));

// A logout or shutdown (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT) take the close
// button's path: the page sends the edit still in its save delay, and the program ends with 0
// (not ended by the signal itself).
test("an ending signal saves the edit still waiting for its autosave, as the close button does", async () => {
  const cases = [
    ["SIGTERM", "Завершаев Пётр Ильич"],
    ["SIGHUP", "Обрывов Семён Ильич"],
    ["SIGINT", "Прерывин Лев Ильич"],
  ];
  for (const [signal, name] of cases) {
    await endWithPendingEdit({
      name,
      scenario: `ended-by-${signal}`,
      end: async (driver, folders) => {
        const id = await findWindow(mainWindowTitle, folders.env);
        const { stdout } = await execFileAsync("xdotool", ["getwindowpid", id], {
          env: folders.env,
        });
        process.kill(Number(stdout), signal);
      },
      code: "0",
    });
  }
});

test("a requested exit ends with the asked code even when the page never lets the window go", async () => {
  const folders = makeFolders();
  const exitFile = path.join(folders.root, "exit-code");
  try {
    const session = await startSession(folders, { binary: exitRecordingBinary(folders, exitFile) });
    try {
      const { driver } = session;
      await waitForPage(driver);
      // Asking the page to close now sends one more request and then hangs the page for good. A
      // page runs its unload prompt only once the user has acted in it: a click on the board.
      await driver.executeScript(`
        window.addEventListener("beforeunload", () => {
          window.__VELLUMARK__.invoke("set_setting", { key: "e2e_last_words", value: "сохранено" });
          for (;;) {}
        });`);
      await waitFor(driver, "[data-testid=kanban-board]", "the board did not show");
      await driver.findElement({ css: "[data-testid=kanban-board]" }).click();
      await invokeFromPage(driver, "automation_request_exit", { code: 3 }).catch(() => {});
      assert.equal(await waitForFileLine(exitFile), "3");
      assert.equal(
        JSON.parse(fs.readFileSync(settingsFile(folders), "utf8")).e2e_last_words,
        "сохранено",
      );
    } finally {
      await session.stop().catch(() => {});
    }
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

test("the page hears a drag of files enter, move and leave, then a drop; a drag that leaves queues nothing", async () => {
  await runScenario("file-drop", async ({ driver, folders }) => {
    await waitForPage(driver);
    // On a client card: elsewhere the frame takes a drop's files out of the queue at once and
    // throws them away, while the card takes them only a moment later.
    await createClientOnBoard(driver, { name: "Лебедев Павел Ильич" });
    await openFromBoard(driver, "Лебедев Павел Ильич");
    await loadPageModules(driver);
    // The interface's own registration of file drags.
    await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__drags = [];
      window.__pageModules.fileDrags.listenFileDrags((event) => {
        window.__drags.push(event);
        // Asked at once: the files are queued before the page hears of the drop.
        if (event.type === "drop") {
          window.__VELLUMARK__.invoke("take_dropped_files", {}).then((tokens) => {
            window.__queuedAtDrop = tokens.map((token) => token.name);
          });
        }
      }).then(() => done());`);
    await noteDragEvents(driver);
    const files = ["скан паспорта.pdf", "справка.jpg"].map((name) => {
      const file = path.join(folders.root, name);
      fs.writeFileSync(file, "x");
      return file;
    });
    const takeDragEvents = () =>
      driver.executeScript("const seen = window.__drags; window.__drags = []; return seen;");
    const queued = async () =>
      (await invokeFromPage(driver, "take_dropped_files", {})).ok.map((token) => token.name);
    const near = (position, [x, y]) =>
      Math.abs(position.x - x) <= 2 && Math.abs(position.y - y) <= 2;
    const source = await startDragSource(files, folders.env);
    try {
      // In over the page and back out to the source: released outside, nothing is handed over.
      await dragThrough(
        [...intoThePage(driver), [1400, 150], [1600, 120], [1610, 120]],
        folders.env,
      );
      await driver.wait(
        async () =>
          await driver.executeScript("return window.__drags.some((e) => e.type === 'leave');"),
        15_000,
        "no leave event",
      );
      const leaving = await takeDragEvents();
      const types = leaving.map((event) => event.type);
      assert.equal(types[0], "enter", JSON.stringify(types));
      assert.equal(types.at(-1), "leave", JSON.stringify(types));
      assert.ok(
        types.slice(1, -1).length > 0 && types.slice(1, -1).every((type) => type === "over"),
        JSON.stringify(types),
      );
      assert.deepEqual(leaving[0].paths, files);
      assert.ok(
        leaving.slice(1, -1).some((event) => near(event.position, [710, 410])),
        JSON.stringify(leaving),
      );
      assert.deepEqual(await queued(), []);

      // A drag released outside any target first slides its icon back to the source; no new drag
      // starts before that has ended.
      await until(() => source.dragsEnded() === 1, "the drag released outside did not end");
      await noteDragEvents(driver);
      await dragThrough(intoThePage(driver), folders.env);
      await driver
        .wait(
          async () =>
            await driver.executeScript("return window.__drags.some((e) => e.type === 'drop');"),
          15_000,
        )
        .catch(async () =>
          assert.fail(
            `no drop event: ${JSON.stringify(await driver.executeScript("return window.__drags;"))}`,
          ),
        );
      // The drop has ended at the source, and an answer from the window's main loop has reached
      // the page after every drag event the window sent before it.
      await until(() => source.dragsEnded() === 2, "the drop did not end");
      await invokeFromPage(driver, "get_app_info");
      const dropping = await takeDragEvents();
      assert.deepEqual(
        dropping.map((event) => event.type).filter((type) => type !== "over"),
        ["enter", "drop"],
      );
      const drop = dropping.at(-1);
      assert.deepEqual(drop.paths, files);
      assert.ok(near(drop.position, [710, 410]), JSON.stringify(drop.position));
      assert.deepEqual(await driver.executeScript("return window.__queuedAtDrop;"), [
        "скан паспорта.pdf",
        "справка.jpg",
      ]);
      // The web view never opens a dropped file itself.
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
    const id = await programWindow(first, bus.env);
    const second = await startProgram(bus.env).exited;
    assert.equal(second.code, 0, second.stderr);
    assert.deepEqual(await visibleWindows(bus.env, mainWindowTitle), [id]);
    await closeWindow(id, bus.env);
    assert.equal((await first.exited).code, 0);
  } finally {
    bus.stop();
    folders.remove();
  }
});
