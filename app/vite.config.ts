import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import path from "node:path";

// Build-time settings arrive from the native build (CMake cache variables) as environment variables.
const server = process.env.VELLUMARK_SERVER ?? "https://vellumark.invalid";
const relayKey = process.env.VELLUMARK_RELAY_KEY ?? "";
// A test build's page offers the window tests their hooks (src/testHooks.ts); others carry none.
const testBuild = process.env.VELLUMARK_TEST_BUILD === "true";

export default defineConfig({
  base: "./",
  plugins: [react()],
  resolve: { alias: { "@": path.resolve(import.meta.dirname, "src") } },
  define: {
    __VELLUMARK_SERVER__: JSON.stringify(server),
    __VELLUMARK_RELAY_KEY__: JSON.stringify(relayKey),
    __VELLUMARK_TEST_BUILD__: JSON.stringify(testBuild),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // The page is carried inside the program and read from memory, never fetched over a network,
    // so one script costs no download; split by page, each page's code would instead be loaded at
    // its first opening. The limit stands above today's script (about 700 kB) so that growth past
    // 1 MB is still noticed.
    chunkSizeWarningLimit: 1024,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    // The suite runs beside the native tests in CTest; a busy machine must not fail a slow render.
    // The limit guards against a hang only: the slowest case takes about 2.5 s on a quiet machine
    // and went past 20 s once at a load of 25–50 on eight cores.
    testTimeout: 60000,
  },
});
