import { createHash } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";

import {
  feasibleDifficulty,
  proofOfWorkFailed,
  proofOfWorkLimit,
  proofOfWorkTooHard,
  solveProofOfWork,
  toHex,
} from "./proofOfWork";

const sha256Hex = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");

/** The answer found independently: the first n whose digest has `difficulty` leading zeros. */
function firstNonce(seed: string, deviceId: string, difficulty: number): number {
  const target = "0".repeat(difficulty);
  for (let n = 0; ; n++) if (sha256Hex(`${seed}${deviceId}${n}`).startsWith(target)) return n;
}

/** Counts the zero-delay timers the solver sets, letting each run at once. */
function countYields() {
  let yields = 0;
  vi.spyOn(globalThis, "setTimeout").mockImplementation(((fn: () => void, delay?: number) => {
    if (!delay) yields++;
    fn();
    return 0;
  }) as typeof setTimeout);
  return () => yields;
}

afterEach(() => vi.restoreAllMocks());

describe("solveProofOfWork", () => {
  it("answers 0 after one digest at difficulty 0", async () => {
    const digest = vi.spyOn(crypto.subtle, "digest");
    expect(await solveProofOfWork("any", "device", 0)).toBe("0");
    expect(digest).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["ascii", "0f3c", "5d0a7c1e-0000-4000-8000-000000000001", 3],
    ["non-ASCII text hashed as UTF-8", "зерно", "устройство", 2],
  ])(
    "finds the first qualifying number (%s) and yields once per thousand tries",
    async (_, seed, deviceId, difficulty) => {
      const expected = firstNonce(seed, deviceId, difficulty);
      const yields = countYields();
      expect(await solveProofOfWork(seed, deviceId, difficulty)).toBe(String(expected));
      // Every multiple of 1000 below the answer was tested and followed by one yield.
      expect(yields()).toBe(Math.ceil(expected / 1000));
    },
  );

  it("gives up after the last number with its text", async () => {
    const yields = countYields();
    const none = new Uint8Array(32).fill(0xff).buffer;
    const digest = vi.spyOn(crypto.subtle, "digest").mockResolvedValue(none);
    await expect(solveProofOfWork("s", "d", 1, 2_500)).rejects.toThrow(proofOfWorkFailed);
    expect(digest).toHaveBeenCalledTimes(2_500);
    expect(new TextDecoder().decode(digest.mock.lastCall![1] as Uint8Array)).toBe("sd2499");
    expect(yields()).toBe(3);
  });

  it.each([-1, 2.5, Number.NaN, "4" as unknown as number, null as unknown as number])(
    "refuses difficulty %j at once",
    async (difficulty) => {
      const digest = vi.spyOn(crypto.subtle, "digest");
      await expect(solveProofOfWork("s", "d", difficulty)).rejects.toThrow(proofOfWorkFailed);
      expect(digest).not.toHaveBeenCalled();
    },
  );

  it("tries only difficulties whose expected tries fit the limit", () => {
    // 16^5 = 1,048,576 tries fit five million; 16^6 = 16,777,216 do not.
    expect(feasibleDifficulty(proofOfWorkLimit)).toBe(5);
    expect(feasibleDifficulty(4_096)).toBe(3);
    expect(feasibleDifficulty(4_095)).toBe(2);
    expect(feasibleDifficulty(15)).toBe(0);
  });

  it.each([
    [6, proofOfWorkLimit],
    [64, proofOfWorkLimit],
    [65, proofOfWorkLimit],
    [3, 4_095],
  ])("refuses difficulty %d below %d tries at once, naming it", async (difficulty, limit) => {
    const digest = vi.spyOn(crypto.subtle, "digest");
    await expect(solveProofOfWork("s", "d", difficulty, limit)).rejects.toThrow(
      proofOfWorkTooHard(difficulty),
    );
    expect(digest).not.toHaveBeenCalled();
    expect(proofOfWorkTooHard(difficulty)).toContain(`сложность ${difficulty}`);
  });
});

describe("toHex", () => {
  it("writes two lower-case digits per byte", () => {
    expect(toHex(new Uint8Array([0, 9, 10, 255]).buffer)).toBe("00090aff");
  });
});
