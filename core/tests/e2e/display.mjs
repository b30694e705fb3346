// The test's X display: the program's windows as the X server has them, clicks and pictures of
// the screen where no WebDriver session reaches, and the folder the screenshots are kept in.
//
// Environment: VELLUMARK_E2E_SCREENSHOTS (where screenshots go), VELLUMARK_GRAB_SCREEN (the helper
// that keeps the X screen), VELLUMARK_CLOSE_WINDOW (the helper that closes a window as a window
// manager would).

import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { execFileAsync } from "./program.mjs";
import { patience } from "./waiting.mjs";

/** The title of the program's main window. */
export const mainWindowTitle = "Веллумарк";

const screenshotDir =
  process.env.VELLUMARK_E2E_SCREENSHOTS ?? path.join(os.tmpdir(), "vellumark-e2e");

// The path of the picture <name>.png in the screenshot folder, which is made when missing.
export function screenshotFile(name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  return path.join(screenshotDir, `${name.replace(/[^\w.-]+/g, "_")}.png`);
}

// Whether the display of `env` takes a client now, for the report of a session that did not
// start.
export async function displayState(env) {
  try {
    await execFileAsync("xdpyinfo", [], { env, timeout: 10_000 });
    return `The display ${env.DISPLAY} answers.\n`;
  } catch (error) {
    return `The display ${env.DISPLAY} does not answer: ${error.stderr || error.message}\n`;
  }
}

/**
 * The X11 ids of the visible windows titled exactly `title` on the display now; without a title,
 * of every visible window (the program's main window, with any dialog or message it shows).
 */
export async function visibleWindows(env, title) {
  try {
    const { stdout } = await execFileAsync(
      "xdotool",
      ["search", "--onlyvisible", "--name", title === undefined ? ".*" : `^${title}$`],
      { env },
    );
    return stdout.trim().split("\n").filter(Boolean);
  } catch {
    return []; // xdotool found none
  }
}

// The X11 id of the visible window with this exact title, waiting until it appears.
export async function findWindow(title, env, ms = 30_000) {
  const end = Date.now() + patience(ms);
  while (Date.now() < end) {
    const [id] = await visibleWindows(env, title);
    if (id) return id;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no window titled ${title}`);
}

// The id of the main window of a program started by startProgram. When none shows, the error
// says whether the program ended and what it wrote, which a bare timeout would hide.
export async function programWindow(program, env, ms = 30_000) {
  try {
    return await findWindow(mainWindowTitle, env, ms);
  } catch (error) {
    const { exitCode, signalCode } = program.child;
    const state =
      exitCode !== null
        ? `has ended with code ${exitCode}`
        : signalCode !== null
          ? `was ended by ${signalCode}`
          : "is still running";
    const said = program.output.stdout + program.output.stderr || "(nothing)";
    error.message += `\nThe program ${state}. It wrote:\n${said}`;
    throw error;
  }
}

// The window's place and size as the X server has them.
export async function windowGeometry(id, env) {
  const { stdout } = await execFileAsync("xdotool", ["getwindowgeometry", "--shell", id], { env });
  const value = (key) => Number(stdout.match(new RegExp(`^${key}=(\\d+)`, "m"))[1]);
  return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}

// The window's size as the X server has it.
export async function windowSize(id, env) {
  const { width, height } = await windowGeometry(id, env);
  return { width, height };
}

// Asks the window to close, as a window manager's close button does.
export function closeWindow(id, env) {
  return execFileAsync(process.env.VELLUMARK_CLOSE_WINDOW, [id], { env });
}

// Clicks with the pointer at a point given in the window's own pixels.
export async function clickInWindow(id, point, env) {
  const origin = await windowGeometry(id, env);
  await execFileAsync(
    "xdotool",
    ["mousemove", "--sync", String(origin.x + point.x), String(origin.y + point.y)],
    { env },
  );
  await execFileAsync("xdotool", ["click", "1"], { env });
}

// Keeps what the X screen shows, GTK's tooltips and popups included, as <name>.png in the
// screenshot folder; with `area` ({ x, y, width, height } in screen pixels) only that part, `scale`
// times larger. Resolves with the file's path.
export async function grabScreen(env, name, area, scale = 1) {
  const file = screenshotFile(name);
  const rectangle = area ? [area.x, area.y, area.width, area.height, scale].map(String) : [];
  await execFileAsync(process.env.VELLUMARK_GRAB_SCREEN, [file, ...rectangle], { env });
  return file;
}

// Keeps what the X11 window `id` shows as <name>.png in the screenshot folder, for a window of the
// program that no WebDriver session reaches. The test display runs no compositor, so the window
// must be on top when it is taken. Resolves with the file's path.
export async function windowScreenshot(id, name, env) {
  return grabScreen(env, name, await windowGeometry(id, env));
}

// The screen rectangle of the page's element `selector` in the program's window `windowId`.
export async function screenRect(driver, windowId, env, selector) {
  const origin = await windowGeometry(windowId, env);
  const rect = await driver.executeScript(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     return { x: r.x, y: r.y, width: r.width, height: r.height };`,
    selector,
  );
  return {
    x: Math.round(origin.x + rect.x),
    y: Math.round(origin.y + rect.y),
    width: Math.round(rect.width),
    height: Math.round(rect.height),
  };
}
