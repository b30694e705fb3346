// Lint rules of the interface: the recommended JavaScript and TypeScript rules, React's rules of
// hooks and the recommended rules of regular expressions, with the two that find patterns of more
// than linear time as errors. Formatting is Prettier's job; `npm run lint` runs both. The core's
// own scripts (every .js and .mjs file under core/, by core/tests/interface/lint_core_scripts.cmake)
// are held to the same rules, .mjs modules among them.
import { readdirSync } from "node:fs";
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import regexp from "eslint-plugin-regexp";
import globals from "globals";
import tseslint from "typescript-eslint";

/** A no-restricted-imports pattern: `layer` imports no page, no frame, nothing in `more`. */
function importsAbove(layer, ...more) {
  return {
    group: ["@/pages/*", "@/App", "@/banners", "@/main", ...more],
    message: `${layer} imports nothing from a layer above it`,
  };
}

// A lib module reaches another lib folder by its full name, so the folder it uses shows.
const libSideways = {
  group: ["../**"],
  message: 'import another lib folder as "@/lib/<folder>/<module>"',
};

// The feature folders of lib/ in the order they stand on each other: each imports only those
// before it. Every folder of src/lib must be here, so that none escapes the rule.
export const libFeatures = ["format", "bridge", "catalogue", "clients", "documents", "support"];
const libFolders = readdirSync(new URL("./src/lib", import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);
const unordered = libFolders.filter((folder) => !libFeatures.includes(folder));
if (unordered.length > 0) {
  throw new Error(`eslint.config.js: put src/lib/${unordered.join(", ")} into libFeatures`);
}

/** The lib rule of one feature: nothing above lib, no relative way out, no feature after it. */
function libImports(feature, rank) {
  const later = libFeatures.slice(rank + 1).map((other) => ({
    group: [`@/lib/${other}/*`],
    message: `lib/${feature} comes before lib/${other} and imports nothing from it`,
  }));
  return {
    files: [`src/lib/${feature}/**`],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [importsAbove("lib", "@/components/*"), libSideways, ...later] },
      ],
    },
  };
}

// Dates and times are written by lib/format/dates.ts alone, never by the web view's locale: a
// machine started in another language would show its own form ("12/14/2026").
const byLocale = (property, object) => ({
  ...(object ? { object } : {}),
  property,
  message: "write dates and times with lib/format/dates.ts, never by the web view's locale",
});

export default defineConfig(
  { ignores: ["dist/"] },
  {
    files: ["**/*.{js,mjs,ts,tsx}"],
    extends: [
      js.configs.recommended,
      tseslint.configs.recommended,
      reactHooks.configs.flat.recommended,
      regexp.configs["flat/recommended"],
    ],
    languageOptions: {
      ecmaVersion: 2022,
      globals: { ...globals.browser, ...globals.node },
    },
    // The Russian alphabet is as plain a range here as the Latin one ("ё" stands outside it).
    settings: { regexp: { allowedCharacterRanges: ["alphanumeric", "а-я", "А-Я"] } },
    rules: {
      // A leading underscore marks what a destructuring leaves out on purpose.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", destructuredArrayIgnorePattern: "^_" },
      ],
      // A pattern of the page runs over what a broker typed, pasted or restored into a card: one
      // that can backtrack, or that is retried from every position of a text it fails on, takes
      // time that grows with the square (or worse) of the text, and the window freezes meanwhile.
      "regexp/no-super-linear-backtracking": "error",
      "regexp/no-super-linear-move": "error",
    },
  },
  // Imports flow one way: the kit (which takes lib's class-name helper) and lib, then the shared
  // components and the pages, then the app frame. lib uses no component, not even the kit's, and
  // its features import each other in the order of libFeatures.
  ...libFeatures.map(libImports),
  {
    files: ["src/components/ui/**"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [importsAbove("the kit", "@/components/*", "!@/components/ui")] },
      ],
    },
  },
  {
    files: ["src/pages/**", "src/components/**"],
    ignores: ["src/components/ui/**"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [importsAbove("pages and components")] }],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-properties": [
        "error",
        byLocale("toLocaleString"),
        byLocale("toLocaleDateString"),
        byLocale("toLocaleTimeString"),
        byLocale("DateTimeFormat", "Intl"),
        byLocale("RelativeTimeFormat", "Intl"),
      ],
    },
  },
);
