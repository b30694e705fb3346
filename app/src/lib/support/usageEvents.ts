// Usage events: a name from a fixed list, a short detail that must match the event's pattern, a
// random session id and the time. Each event is posted to the maker's server; events that could
// not be delivered wait in local storage and go out with the next event. Every failure is silent.
import { isObject } from "@/lib/bridge/json";
import { serverOrigin } from "@/lib/bridge/serverOrigin";

/** The JSON object posted for one event, keys in this order. */
export interface UsageEvent {
  e: string;
  d: string;
  s: string;
  ts: number;
}

const extensionPattern = /^(pdf|docx?|xlsx?|png|jpe?g|tiff?|txt)?$/;
const countPattern = /^\d{1,6}$/;

/** Event names with the pattern their trimmed detail must match; null: never a detail. */
export const usageEventRules: Readonly<Record<string, RegExp | null>> = {
  page: /^\/[\w/-]{0,60}$/,
  generate: /^[a-z0-9,-]{0,300}$/,
  "package-built": countPattern,
  "files-written": countPattern,
  "folder-bind": null,
  "folder-denied": null,
  "gen-doc-open": null,
  "gen-doc-print": null,
  "doc-edited": null,
  "doc-import": null,
  "doc-open": extensionPattern,
  "doc-print": extensionPattern,
  print: countPattern,
  "print-summary": null,
  "print-test": null,
  "sms-open": null,
  "reminder-ics": null,
  "request-missing-open": /^[a-z0-9-]{1,32}$/,
  "request-missing-send": /^(email|copy)$/,
  "appeal-sent": /^[a-z-]{1,32}$/,
};

export const sessionKey = "vellumark-proto-session";
export const queueKey = "vellumark-proto-event-queue";
export const queueLimit = 20;
/**
 * How old a queued event may be and still be sent: a week. The queue holds events the server did
 * not take (the program was offline); a week covers a broker's holiday away from the network,
 * while older events would tell of how the program was used long ago as if it were now.
 */
export const maxQueuedAgeMs = 168 * 60 * 60 * 1000;

const endpoint = `${serverOrigin}/api/event`;

/**
 * Returns the name with its allowed detail (trimmed, or "" when the rule forbids it or the
 * pattern does not match), or null for a name without a rule.
 */
export function normalizeUsageEvent(name: string, detail = ""): { e: string; d: string } | null {
  if (!Object.prototype.hasOwnProperty.call(usageEventRules, name)) return null;
  const pattern = usageEventRules[name];
  const trimmed = String(detail).trim();
  return { e: name, d: pattern && pattern.test(trimmed) ? trimmed : "" };
}

/** The session id, made once per web-view session; still an id when storage is unavailable. */
export function usageSessionId(): string {
  const fresh = () => Math.random().toString(36).substring(2, 10);
  try {
    const stored = sessionStorage.getItem(sessionKey);
    if (stored) return stored;
    const id = fresh();
    sessionStorage.setItem(sessionKey, id);
    return id;
  } catch {
    return fresh();
  }
}

/** Posts one event; true for a 2xx answer, false for any other answer or failure. */
export async function postUsageEvent(event: UsageEvent): Promise<boolean> {
  try {
    const response = await fetch(endpoint, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ e: event.e, d: event.d, s: event.s, ts: event.ts }),
    });
    return response.status >= 200 && response.status <= 299;
  } catch {
    return false;
  }
}

function isUsageEvent(value: unknown): value is UsageEvent {
  return (
    isObject(value) &&
    typeof value.e === "string" &&
    typeof value.d === "string" &&
    typeof value.s === "string" &&
    typeof value.ts === "number" &&
    Number.isFinite(value.ts)
  );
}

// A stored queue that cannot be read as a list gives no events. Callers replace it, so that one
// damaged value cannot block the queue for good.
function readStoredQueue(): UsageEvent[] {
  const text = localStorage.getItem(queueKey);
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(isUsageEvent) : [];
  } catch {
    return [];
  }
}

/** Appends an undelivered event to the stored queue, keeping the newest `queueLimit`. */
export function requeueUsageEvent(event: UsageEvent): void {
  try {
    const queue = [...readStoredQueue(), event].slice(-queueLimit);
    localStorage.setItem(queueKey, JSON.stringify(queue));
  } catch {
    // Storage unavailable or full: the event is lost.
  }
}

/** Removes the stored queue and returns its events younger than `maxQueuedAgeMs`, oldest first. */
export function takeUsageQueue(now = Date.now()): UsageEvent[] {
  try {
    const queue = readStoredQueue();
    localStorage.removeItem(queueKey);
    return queue.filter((event) => now - event.ts < maxQueuedAgeMs);
  } catch {
    return [];
  }
}

async function sendAll(events: UsageEvent[]): Promise<void> {
  for (const event of events) {
    if (!(await postUsageEvent(event))) requeueUsageEvent(event);
  }
}

/**
 * Records one usage event and sends it, after the events queued before, in the background.
 * Returns at once; never throws. A name without a rule sends nothing and leaves the queue alone.
 */
export function trackEvent(name: string, detail = ""): void {
  try {
    const normalized = normalizeUsageEvent(name, detail);
    if (!normalized) return;
    const now = Date.now();
    const event: UsageEvent = { ...normalized, s: usageSessionId(), ts: now };
    void sendAll([...takeUsageQueue(now), event]).catch(() => undefined);
  } catch {
    // Usage events never disturb the page.
  }
}
