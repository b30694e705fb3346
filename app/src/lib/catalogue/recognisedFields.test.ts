import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { fieldById } from "./fieldCatalogue";
import { isRecognitionHint, recognitionHints } from "./recognisedFields";

// The keys the core's recognition can give, as its header names them.
const header = readFileSync(
  path.resolve(import.meta.dirname, "../../../../core/src/ocr/recognised_fields.h"),
  "utf8",
);
const recognisedKeys = [...header.matchAll(/std::string_view \w+ = "([^"]*)";/g)].map((m) => m[1]);

describe("recognised values", () => {
  it("are each a field of the catalogue, or a hint that fills none", () => {
    expect(recognisedKeys).toContain("passport_series");
    const hints = recognisedKeys.filter((key) => fieldById(key) === undefined);
    expect(hints).toEqual(recognitionHints);
    for (const key of recognisedKeys) expect(isRecognitionHint(key), key).toBe(hints.includes(key));
  });
});
