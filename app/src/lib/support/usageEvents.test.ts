import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { maxQueuedAgeMs, queueKey, sessionKey, trackEvent, type UsageEvent } from "./usageEvents";

// A fake server: records each posted body and answers with the status of `answer` (or fails).
let posted: { url: string; init: RequestInit; body: UsageEvent }[];
let answer: number | "network-down";

beforeEach(() => {
  posted = [];
  answer = 200;
  localStorage.clear();
  sessionStorage.clear();
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      if (answer === "network-down") throw new TypeError("Failed to fetch");
      posted.push({ url, init, body: JSON.parse(String(init.body)) });
      return new Response(null, { status: answer });
    }),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
});

/** Lets the background sending run to its end. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const storedQueue = (): UsageEvent[] => JSON.parse(localStorage.getItem(queueKey) ?? "[]");

describe("trackEvent", () => {
  it("posts the event as JSON to the server with a session id that stays for the session", async () => {
    trackEvent("page", " /clients ");
    trackEvent("print-test");
    await settle();
    expect(posted).toHaveLength(2);
    const [first, second] = posted;
    expect(first.url).toBe(`${__VELLUMARK_SERVER__}/api/event`);
    expect(first.init.method).toBe("POST");
    expect(first.init.headers).toEqual({ "Content-Type": "application/json" });
    expect(Object.keys(first.body)).toEqual(["e", "d", "s", "ts"]);
    expect(first.body).toMatchObject({ e: "page", d: "/clients" });
    expect(first.body.s).toMatch(/^[0-9a-z]{1,8}$/);
    expect(second.body.s).toBe(first.body.s);
    expect(sessionStorage.getItem(sessionKey)).toBe(first.body.s);
  });

  it.each([
    ["page", "/client/c1/generate", "/client/c1/generate"],
    ["page", `/${"a".repeat(61)}`, ""],
    ["page", "/file.pdf", ""],
    ["doc-open", "pdf", "pdf"],
    ["doc-open", "PDF", ""],
    ["doc-open", "", ""],
    ["request-missing-send", "email", "email"],
    ["request-missing-send", "sms", ""],
    ["doc-edited", "Сбербанк", ""],
    ["print", "1234567", ""],
    ["generate", "vtb,sber", "vtb,sber"],
  ])("%s with detail %j is sent with detail %j", async (name, detail, sent) => {
    trackEvent(name, detail);
    await settle();
    expect(posted.map((p) => [p.body.e, p.body.d])).toEqual([[name, sent]]);
  });

  it("sends nothing for an unknown name and leaves the queue where it is", async () => {
    const queued = [{ e: "print-test", d: "", s: "x", ts: Date.now() }];
    localStorage.setItem(queueKey, JSON.stringify(queued));
    trackEvent("no-such-event", "x");
    await settle();
    expect(posted).toEqual([]);
    expect(storedQueue()).toEqual(queued);
  });

  it("keeps the 20 newest undelivered events and sends them oldest first with the next event", async () => {
    answer = "network-down";
    for (let i = 1; i <= 22; i++) {
      trackEvent("print", String(i));
      await settle();
    }
    expect(storedQueue().map((e) => e.d)).toEqual(
      Array.from({ length: 20 }, (_, i) => String(i + 3)),
    );

    answer = 200;
    trackEvent("print", "23");
    await settle();
    expect(posted.map((p) => p.body.d)).toEqual(
      Array.from({ length: 21 }, (_, i) => String(i + 3)),
    );
    expect(localStorage.getItem(queueKey)).toBeNull();
  });

  it("requeues events the server refuses", async () => {
    answer = 503;
    trackEvent("print-test");
    await settle();
    expect(storedQueue().map((e) => e.e)).toEqual(["print-test"]);
  });

  it("drops queued events older than 168 hours without sending them", async () => {
    const now = Date.now();
    localStorage.setItem(
      queueKey,
      JSON.stringify([
        { e: "print", d: "1", s: "old", ts: now - maxQueuedAgeMs - 3_600_000 },
        { e: "print", d: "2", s: "young", ts: now - maxQueuedAgeMs + 3_600_000 },
      ]),
    );
    trackEvent("print-test");
    await settle();
    expect(posted.map((p) => p.body.s)).toEqual(["young", posted[1].body.s]);
    expect(posted.map((p) => p.body.e)).toEqual(["print", "print-test"]);
  });

  it.each([
    ["text that is not JSON", "{oops"],
    ["JSON that is not a list", '{"e":"page"}'],
  ])("replaces a stored queue holding %s", async (_, stored) => {
    localStorage.setItem(queueKey, stored);
    answer = "network-down";
    trackEvent("print-test");
    await settle();
    expect(storedQueue().map((e) => e.e)).toEqual(["print-test"]);
  });

  it("never throws, even without storage", async () => {
    const broken = () => {
      throw new DOMException("denied", "SecurityError");
    };
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(broken);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(broken);
    try {
      expect(() => trackEvent("page", "/")).not.toThrow();
      await settle();
      expect(posted.map((p) => p.body.d)).toEqual(["/"]);
    } finally {
      vi.restoreAllMocks();
    }
  });
});
