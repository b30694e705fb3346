// The little computing work the support relay asks of a device before it issues a signature: find
// the first number n for which SHA-256(seed + device id + n) written in hex begins with
// `difficulty` zeros. The expected number of tries is 16 to the power of the difficulty.

/** Numbers tried before giving up: 0 to this minus one. */
export const proofOfWorkLimit = 5_000_000;
/** Tries between two yields to the page's event loop, so the page keeps answering. */
export const proofOfWorkYieldEvery = 1_000;
export const proofOfWorkFailed = "Не удалось выполнить проверку — повторите позже.";

/** The refusal of a difficulty whose expected tries exceed the limit. */
export function proofOfWorkTooHard(difficulty: number): string {
  return `Сервер поддержки запросил слишком сложную проверку (сложность ${difficulty}) — повторите позже.`;
}

/**
 * The highest difficulty worth trying below `limit` numbers: the expected number of tries,
 * 16 to the power of the difficulty, must not exceed the limit. Above it a solve would almost
 * surely spend all the tries in vain (at 64, minutes of a core) before failing.
 */
export function feasibleDifficulty(limit: number): number {
  let difficulty = 0;
  while (16 ** (difficulty + 1) <= limit) difficulty++;
  return difficulty;
}

const hexDigits = Array.from({ length: 256 }, (_, byte) => byte.toString(16).padStart(2, "0"));

/** Lower-case hex of the bytes, two digits per byte. */
export function toHex(bytes: ArrayBuffer): string {
  let out = "";
  for (const byte of new Uint8Array(bytes)) out += hexDigits[byte];
  return out;
}

const yieldToLoop = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Resolves with the winning number as decimal text. Rejects with `proofOfWorkFailed` when no
 * number below `limit` qualifies or the difficulty is no whole number from 0 up, and at once
 * with `proofOfWorkTooHard` when its expected tries exceed `limit` (a server's mistake would
 * otherwise hold a core for millions of digests and fail in the end all the same).
 */
export async function solveProofOfWork(
  seed: string,
  deviceId: string,
  difficulty: number,
  limit = proofOfWorkLimit,
): Promise<string> {
  if (!Number.isInteger(difficulty) || difficulty < 0) throw new Error(proofOfWorkFailed);
  if (difficulty > feasibleDifficulty(limit)) throw new Error(proofOfWorkTooHard(difficulty));
  const target = "0".repeat(difficulty);
  const encoder = new TextEncoder();
  const prefix = `${seed}${deviceId}`;
  for (let n = 0; n < limit; n++) {
    const digest = await crypto.subtle.digest("SHA-256", encoder.encode(prefix + n));
    if (toHex(digest).startsWith(target)) return String(n);
    if (n % proofOfWorkYieldEvery === 0) await yieldToLoop();
  }
  throw new Error(proofOfWorkFailed);
}
