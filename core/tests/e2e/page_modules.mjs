// The interface's own modules (page_modules_entry.ts) for window tests and benchmarks that call
// them directly: built into one script with the interface's own build settings and run in a
// session's page, where they appear as `window.__pageModules`; or read in Node through the
// interface's build tool, for what a test must know of the page before any session starts.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const appDir = path.resolve(process.env.VELLUMARK_APP_DIR ?? ".");
const entry = path.join(path.dirname(fileURLToPath(import.meta.url)), "page_modules_entry.ts");
// In a page, built as a test build's page is, so that the modules follow the server the window
// names; in Node, where there is no window to name one, as any other build.
const testBuild = (inPage) => ({ __VELLUMARK_TEST_BUILD__: String(inPage) });
let built;
let inNode;

const vite = () => import(createRequire(path.join(appDir, "package.json")).resolve("vite"));

/** The script text, built once per process. */
export async function pageModulesScript() {
  if (built) return built;
  const { build } = await vite();
  const output = await build({
    root: appDir,
    configFile: path.join(appDir, "vite.config.ts"),
    logLevel: "warn",
    define: testBuild(true),
    build: {
      write: false,
      emptyOutDir: false,
      minify: false,
      lib: { entry, formats: ["iife"], name: "vellumarkPageModules", fileName: () => "modules.js" },
    },
  });
  const chunks = (Array.isArray(output) ? output : [output]).flatMap((o) => o.output);
  built = chunks.find((chunk) => chunk.type === "chunk").code;
  return built;
}

/** Runs the modules in the session's page; afterwards `window.__pageModules` holds them. */
export async function loadPageModules(driver) {
  await driver.executeScript(await pageModulesScript());
  const loaded = await driver.executeScript("return !!window.__pageModules;");
  if (!loaded) throw new Error("the page modules did not load");
}

/**
 * The same modules loaded in Node, once per process, as `window.__pageModules` holds them in a
 * page. Outside a page the modules reach no bridge: what they hold is the page's own (its
 * catalogue, its built-in packs), never what the program has downloaded or stored.
 */
export function pageModulesInNode() {
  inNode ??= (async () => {
    const { createServer } = await vite();
    // A cache of its own: window tests run side by side, and none may write the interface's.
    const cacheDir = fs.mkdtempSync(path.join(os.tmpdir(), "vellumark-page-modules-"));
    const server = await createServer({
      root: appDir,
      configFile: path.join(appDir, "vite.config.ts"),
      logLevel: "warn",
      appType: "custom",
      cacheDir,
      define: testBuild(false),
      optimizeDeps: { noDiscovery: true, include: [] },
      server: { middlewareMode: true, hmr: false, ws: false, watch: null },
    });
    try {
      const { pageModules } = await server.ssrLoadModule(entry);
      if (!pageModules) throw new Error(`${entry} exports no pageModules`);
      return pageModules;
    } finally {
      await server.close();
      fs.rmSync(cacheDir, { recursive: true, force: true });
    }
  })();
  return inNode;
}
