// What a JSON value read from outside the page (the database, the pack cache, browser storage)
// is, before any of it is trusted.

/** A JSON object: members by name. */
export type JsonObject = Record<string, unknown>;

/** True for a JSON object, that is anything of type "object" except null and lists. */
export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
