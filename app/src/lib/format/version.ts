// Which of two dotted version texts is newer ("2026.12.14.1", "0.2.10"). The core compares the
// versions of packs on the shelf with the ones the page says it has (base/version.h
// `is_newer_version`); the page picks the pack it prints by the same rule, so the version it tells
// the shelf is the one it prints. The cases of core/tests/base/version_cases.json, read by the
// tests of both sides, hold the two together.
import { withoutLeading } from "./textEdges";
import { trimUnicodeSpace } from "./unicodeSpace";

const largestPart = 2n ** 64n - 1n;
const largestPartDigits = String(largestPart).length;

/** The number of a part's leading ASCII digits; 0 without any, or beyond 64 bits. */
function partNumber(part: string): bigint {
  // Leading zeros count for nothing; more digits than the largest part has are beyond it, and are
  // not read as a number at all: reading one costs more than its length grows.
  const digits = withoutLeading(/^\d*/.exec(part)![0], "0");
  if (digits.length > largestPartDigits) return 0n;
  const value = BigInt(digits === "" ? "0" : digits);
  return value > largestPart ? 0n : value;
}

/** The numbers of a version's parts: trimmed, every leading lower-case "v" dropped, split at ".". */
export function versionParts(text: string): bigint[] {
  return trimUnicodeSpace(text).replace(/^v+/, "").split(".").map(partNumber);
}

/**
 * True when `candidate` is newer than `reference`: compared part by part as numbers, a missing
 * part counting as 0, so "1.10" is newer than "1.9" and "1.2.0" is not newer than "1.2". Equal
 * versions give false.
 */
export function isNewerVersion(candidate: string, reference: string): boolean {
  const a = versionParts(candidate);
  const b = versionParts(reference);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0n;
    const y = b[i] ?? 0n;
    if (x !== y) return x > y;
  }
  return false;
}
