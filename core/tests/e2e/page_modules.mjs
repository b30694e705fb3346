// Builds the interface's document and printing modules into one script (with the interface's
// own build settings) and runs it in a session's page, where they appear as
// `window.__pageModules`. For window tests and benchmarks of modules no page imports yet.

import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const appDir = path.resolve(process.env.VELLUMARK_APP_DIR ?? ".");
const entry = path.join(path.dirname(fileURLToPath(import.meta.url)), "page_modules_entry.ts");
let built;

/** The script text, built once per process. */
export async function pageModulesScript() {
  if (built) return built;
  const requireFromApp = createRequire(path.join(appDir, "package.json"));
  const { build } = await import(requireFromApp.resolve("vite"));
  const output = await build({
    root: appDir,
    configFile: path.join(appDir, "vite.config.ts"),
    logLevel: "warn",
    // Built as a test build's page is, so that the modules follow the server the window names.
    define: { __VELLUMARK_TEST_BUILD__: "true" },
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
