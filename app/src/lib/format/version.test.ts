import { describe, expect, it } from "vitest";
import { coreCases } from "@/test/coreCases";
import { isNewerVersion, versionParts } from "./version";

interface VersionCase {
  candidate: string;
  reference: string;
  newer: boolean;
}

// The cases the core's version test reads too: the shelf sync compares versions there.
const versionCases = coreCases<VersionCase>("base/version_cases.json");

describe("isNewerVersion", () => {
  it("reads the shared cases", () => expect(versionCases.length).toBeGreaterThan(0));

  it.each(versionCases)(
    "$candidate newer than $reference: $newer",
    ({ candidate, reference, newer }) => {
      expect(isNewerVersion(candidate, reference)).toBe(newer);
    },
  );

  it("reads a part's number past any leading zeros, and no number beyond 64 bits", () => {
    expect(versionParts(`${"0".repeat(100_000)}7.1`)).toEqual([7n, 1n]);
    expect(versionParts(`${"9".repeat(100_000)}.1`)).toEqual([0n, 1n]);
    expect(versionParts("v018446744073709551615")).toEqual([2n ** 64n - 1n]);
  });

  it("keeps empty parts as 0", () => {
    expect(versionParts("")).toEqual([0n]);
    expect(versionParts("1..3.")).toEqual([1n, 0n, 3n, 0n]);
  });
});
