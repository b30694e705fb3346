// Files dragged onto the program's window as a person drags them: a drag source window of the
// tests' own at the screen's right edge, the pointer moved with its button held, and what the
// page heard of it.
//
// Environment: VELLUMARK_DRAG_SOURCE (the helper that shows the drag source).

import { spawn } from "node:child_process";

import { execFileAsync } from "./program.mjs";
import { withTimeout } from "./waiting.mjs";

// Shows a window at the screen's right edge from which `files` can be dragged. Returns
// { stop(), dragsEnded() }: dragsEnded() counts the drags from it that have ended (dropped, or
// released elsewhere once their icon has slid back).
export async function startDragSource(files, env, x = 1500) {
  const child = spawn(process.env.VELLUMARK_DRAG_SOURCE, [String(x), ...files], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let said = "";
  child.stdout.on("data", (chunk) => (said += chunk));
  await withTimeout(
    new Promise((resolve, reject) => {
      child.stdout.on("data", () => said.includes("ready\n") && resolve());
      child.on("exit", (code) => reject(new Error(`drag source ended with ${code}`)));
    }),
    10_000,
    "showing the drag source",
  );
  return {
    stop: () => child.kill("SIGTERM"),
    dragsEnded: () => said.split("\n").filter((line) => line === "drag ended").length,
  };
}

// Moves the pointer with button 1 held through `points` ([x, y] pairs), as a person drags. An
// async function among the points runs at that moment of the drag, the button still held.
export async function dragThrough(points, env) {
  const pause = () => new Promise((r) => setTimeout(r, 150));
  const [first, ...rest] = points;
  await execFileAsync("xdotool", ["mousemove", String(first[0]), String(first[1])], { env });
  await pause();
  await execFileAsync("xdotool", ["mousedown", "1"], { env });
  await pause();
  try {
    for (const point of rest) {
      if (typeof point === "function") {
        await point();
        continue;
      }
      await execFileAsync("xdotool", ["mousemove", String(point[0]), String(point[1])], { env });
      await pause();
    }
  } finally {
    // A failed step lets go too: a button left held would start the next drag as a move.
    await execFileAsync("xdotool", ["mouseup", "1"], { env });
    await pause();
  }
}

// From now on the page notes the drag events it hears from the window (until it reloads); called
// again, it forgets those it heard so far.
export function noteDragEvents(driver) {
  return driver.executeScript(
    `window.__heardDrags = [];
     if (!window.__listensForDrags) {
       window.__listensForDrags = true;
       for (const event of ["drag-enter", "drag-over", "drag-leave", "drag-drop"]) {
         window.__VELLUMARK__.listen(event, () => window.__heardDrags.push(event));
       }
     }`,
  );
}

// A point of dragThrough that waits until the page has heard the drag enter (noteDragEvents
// first). The window learns of a drag's files only at some motion after the pointer came in, and
// on a busy machine that can be after the last one: a drag released then, before the window has
// answered it, ends without a drop.
export function pageHeardDrag(driver) {
  return () =>
    driver.wait(
      () => driver.executeScript("return (window.__heardDrags ?? []).includes('drag-enter');"),
      15_000,
      "the page did not hear the drag enter",
    );
}

/**
 * The points of dragThrough from the drag source (startDragSource's place) into the middle of the
 * program's window, waiting there until the page has heard the drag (noteDragEvents first); the
 * last point, [710, 410], is where a drop there lands.
 */
export function intoThePage(driver) {
  return [[1600, 100], [1590, 110], [1400, 200], [700, 400], pageHeardDrag(driver), [710, 410]];
}
