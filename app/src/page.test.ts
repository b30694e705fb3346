// @vitest-environment node
// The page and the stylesheet as they come out of a real production build.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { build } from "vite";

const appRoot = path.resolve(import.meta.dirname, "..");
const outDir = mkdtempSync(path.join(tmpdir(), "vellumark-page-"));
let html = "";
let assets: string[] = [];
let css = "";

beforeAll(async () => {
  await build({ root: appRoot, logLevel: "silent", build: { outDir, emptyOutDir: true } });
  html = readFileSync(path.join(outDir, "index.html"), "utf8");
  assets = readdirSync(path.join(outDir, "assets"));
  css = readFileSync(
    path.join(
      outDir,
      "assets",
      assets.find((f) => f.endsWith(".css"))!,
    ),
    "utf8",
  );
}, 60_000);

afterAll(() => rmSync(outDir, { recursive: true, force: true }));

describe("the built page", () => {
  it("holds its head in order, with no inline script or style, and an empty root", () => {
    const head = html.slice(html.indexOf("<head>"), html.indexOf("</head>"));
    const tags = [...head.matchAll(/<(meta|link|title|script)\b[^>]*>/g)].map((m) => m[0]);
    expect(tags).toHaveLength(6);
    expect(tags[0]).toMatch(/<meta charset="UTF-8"/);
    expect(tags[1]).toMatch(/name="viewport" content="width=device-width, initial-scale=1.0"/);
    expect(tags[2]).toMatch(/rel="icon".*href="data:image\/svg\+xml;base64,/);
    expect(tags[3]).toBe("<title>");
    expect(head).toContain("<title>Веллумарк — прототип</title>");
    expect(tags[4]).toMatch(
      /^<script type="module" crossorigin src="\.\/assets\/index-[\w-]+\.js">$/,
    );
    expect(tags[5]).toMatch(
      /^<link rel="stylesheet" crossorigin href="\.\/assets\/index-[\w-]+\.css">$/,
    );
    expect(html).toMatch(/^<!doctype html>\s*<html lang="ru">/i);
    expect(html).not.toMatch(/<style/);
    expect(html.match(/<script\b/g)).toHaveLength(1);
    expect(html).toMatch(/<body>\s*<div id="root"><\/div>\s*<\/body>/);
  });

  it("draws the icon: dark box, the mark's body, then the sharp accent", () => {
    const base64 = html.match(/data:image\/svg\+xml;base64,([A-Za-z0-9+/=]+)/)![1];
    const svg = Buffer.from(base64, "base64").toString("utf8");
    expect(svg).toContain('viewBox="0 0 110 104"');
    expect(svg).toContain('role="img"');
    expect(svg).toContain("<title>Веллумарк Офлайн</title>");
    const fills = [...svg.matchAll(/<(rect|path)\s[^>]*fill="(#[\da-f]{6})"/gi)].map((m) => [
      m[1],
      m[2],
    ]);
    expect(fills).toEqual([
      ["rect", "#191816"],
      ["path", "#F5F1EA"],
      ["path", "#E31B2B"],
    ]);
    expect(svg).toContain('d="M82 0L109.2 0L95 34L61.8 48Z"');
  });

  it("carries the 32 font files beside the stylesheet and names them in 16 faces", () => {
    const fonts = assets.filter((f) => f.startsWith("golos-text-"));
    expect(fonts).toHaveLength(32);
    for (const weight of [400, 500, 600, 700]) {
      for (const subset of ["cyrillic", "cyrillic-ext", "latin", "latin-ext"]) {
        for (const ext of ["woff2", "woff"]) {
          const name = new RegExp(`^golos-text-${subset}-${weight}-normal-[\\w-]{8}\\.${ext}$`);
          expect(fonts.filter((f) => name.test(f))).toHaveLength(1);
        }
      }
    }
    const faces = [...css.matchAll(/@font-face\{([^}]*)\}/g)].map((m) => m[1]);
    expect(faces).toHaveLength(16);
    // Weight by weight; within a weight cyrillic-ext, cyrillic, latin-ext, latin; woff2 first.
    const order = faces.map((face) =>
      face
        .match(/golos-text-([a-z-]+)-(\d00)-normal-[\w-]+\.woff2\).*\.woff\)/)!
        .slice(1)
        .join(" "),
    );
    expect(order.slice(0, 4)).toEqual([
      "cyrillic-ext 400",
      "cyrillic 400",
      "latin-ext 400",
      "latin 400",
    ]);
    expect(order[15]).toBe("latin 700");
    expect(faces.every((face) => face.includes("font-display:swap"))).toBe(true);
  });

  it("keeps a drop-down's chosen value, the trigger's direct child, on one line", () => {
    // Each rule's selector is what stands between the last "{" before its declarations and the
    // "{" that opens them.
    const rules = css
      .split("}")
      .map((rule) => rule.split("{").slice(-2))
      .filter(([, declarations]) => declarations?.includes("line-clamp:1"))
      .map(([selector]) => selector);
    expect(rules.some((selector) => selector.endsWith(">[data-slot=select-value]"))).toBe(true);
  });

  it("keeps the stylesheet's order: faces, base, theme, own classes, utilities, closing rules, variants", () => {
    const at = (needle: string) => {
      const index = css.indexOf(needle);
      expect(index, needle).toBeGreaterThanOrEqual(0);
      return index;
    };
    const order = [
      at("@font-face"),
      at("*,:before,:after"),
      at("--background:45 32% 96%"),
      at(".app-workspace{"),
      at(".badge-gray{"),
      at(".flex{"),
      at(".stamp{"),
      at("@media print"),
      at("#0c8599"),
      at(".hover\\:"),
    ];
    expect([...order].sort((a, b) => a - b)).toEqual(order);
  });
});
