import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  getDeviceId,
  listAppeals,
  noAccessText,
  relayBase,
  relayError,
  relayFetch,
  noAnswerText,
  relayKey,
  registering,
  relayTimeoutMs,
  sendAppeal,
  unreadableReplyText,
} from "./supportRelay";
import { proofOfWorkTooHard } from "./proofOfWork";
import { removeFakeBridge } from "@/test/fakeBridge";
import { withoutTrailing } from "@/lib/format/textEdges";
import {
  installFakeDevice,
  installFakeRelay,
  type FakeRelay,
  type ScriptedReply,
} from "@/test/fakeRelay";

const list = "GET /api/v1/appeals";
const post = "POST /api/v1/appeals";
const challenge = "GET /api/v1/device/challenge";
const register = "POST /api/v1/device/sig";

const uuidV4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const sha256Hex = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");

let relay: FakeRelay;

beforeEach(() => {
  relay = installFakeRelay();
  window.location.hash = "#/wishes";
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  removeFakeBridge();
});

const file = (name: string, type: string, content = "x") => new File([content], name, { type });

describe("relayFetch", () => {
  it("sends the access key on every request and JSON as the type unless told otherwise", async () => {
    await relayFetch("/api/v1/appeals", { method: "GET" });
    await relayFetch("/api/v1/appeals", {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: "plain",
    });
    const form = new FormData();
    form.append("kind", "wish");
    await relayFetch("/api/v1/appeals", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: form,
    });
    const [get, plain, multipart] = relay.requests;
    expect(get.url).toBe(`${relayBase}/api/v1/appeals`);
    expect(relayBase).toBe(`${withoutTrailing(__VELLUMARK_SERVER__, "/")}/relay`);
    // A GET without a body still says JSON.
    expect(get.headers).toEqual({ "content-type": "application/json", "x-relay-key": relayKey });
    expect(plain.headers["content-type"]).toBe("text/plain");
    // Form data: fetch writes the multipart type with its boundary itself.
    expect(multipart.headers["content-type"]).toBeUndefined();
    expect(multipart.headers["x-relay-key"]).toBe(relayKey);
  });
});

describe("a relay that takes a request and never answers", () => {
  it("gives up after a minute and says that the server did not answer", async () => {
    vi.useFakeTimers();
    try {
      vi.stubGlobal(
        "fetch",
        vi.fn(
          (_url: string, init: RequestInit) =>
            new Promise((_, reject) =>
              init.signal?.addEventListener("abort", () => reject(init.signal?.reason)),
            ),
        ),
      );
      const answer = relayFetch("/api/v1/appeals").catch((error: Error) => error.message);
      await vi.advanceTimersByTimeAsync(relayTimeoutMs - 1);
      expect(await Promise.race([answer, "still waiting"])).toBe("still waiting");
      await vi.advanceTimersByTimeAsync(1);
      expect(await answer).toBe(noAnswerText);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("relayError", () => {
  it.each([
    ["401 even with a detail", 401, { detail: "Unauthorized" }, noAccessText],
    ["a string detail", 500, { detail: "Сервер занят" }, "Сервер занят"],
    [
      "a detail that is not a string",
      422,
      { detail: [{ msg: "x" }] },
      "Сервер поддержки ответил ошибкой HTTP 422.",
    ],
    ["an empty detail", 500, { detail: " " }, "Сервер поддержки ответил ошибкой HTTP 500."],
    [
      "a body that is not JSON, with the status's reason",
      502,
      "<html>Bad Gateway</html>",
      "Сервер поддержки ответил ошибкой HTTP 502 (Bad Gateway).",
    ],
    ["a JSON list", 500, ["detail"], "Сервер поддержки ответил ошибкой HTTP 500."],
    ["no body", 403, undefined, "Сервер поддержки ответил ошибкой HTTP 403."],
  ])("gives the right text for %s", async (_, status, body, text) => {
    const raw = typeof body === "string" ? body : body === undefined ? "" : JSON.stringify(body);
    const statusText = status === 502 ? "Bad Gateway" : "";
    const error = await relayError(new Response(raw, { status, statusText }));
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe(text);
  });
});

describe("getDeviceId", () => {
  it("returns the stored id and makes, stores and keeps a new one only when none is stored", async () => {
    const kept = installFakeDevice({ device_id: "stored-id" });
    expect(await getDeviceId()).toBe("stored-id");
    expect(kept.bridge.count("set_setting")).toBe(0);

    for (const initial of [{}, { device_id: "" }] as Record<string, string>[]) {
      const fresh = installFakeDevice(initial);
      const made = await getDeviceId();
      expect(made).toMatch(uuidV4);
      expect(fresh.settings.get("device_id")).toBe(made);
      expect(await getDeviceId()).toBe(made);
    }
  });

  it("makes one id when two callers ask a fresh installation at once", async () => {
    const device = installFakeDevice();
    const [a, b] = await Promise.all([getDeviceId(), getDeviceId()]);
    expect(a).toBe(b);
    expect(device.bridge.count("set_setting")).toBe(1);
  });

  it.each([
    ["reading", { get: "настройки недоступны" }, "настройки недоступны"],
    ["storing", { set: "нет места на диске" }, "нет места на диске"],
  ])("rejects with the command's text when %s the setting fails", async (_, failures, text) => {
    installFakeDevice({}, failures);
    const error = await getDeviceId().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(text);
  });
});

describe("listAppeals", () => {
  it("asks with the device id and no signature the first time, and with the stored one later", async () => {
    const device = installFakeDevice();
    relay.script(list, {
      status: 200,
      json: { items: [{ id: "1" }], device_sig: "sig-from-list" },
    });
    expect(await listAppeals()).toEqual([{ id: "1" }]);
    await listAppeals();
    const [first, second] = relay.of(list);
    expect(first.headers["x-device-id"]).toBe(device.settings.get("device_id"));
    expect(first.headers).not.toHaveProperty("x-device-sig");
    expect(first.headers["x-relay-key"]).toBe(relayKey);
    expect(second.headers["x-device-sig"]).toBe("sig-from-list");
    expect(relay.of(challenge)).toHaveLength(0);
  });

  it("registers once after a 403 with a solved challenge and asks once more with the new signature", async () => {
    const device = installFakeDevice({ device_id: "dev-1", device_sig: "old-sig" });
    const ts = { issued: 1_700_000_000, zone: "UTC" };
    relay.script(list, { status: 403, json: { detail: "device unknown" } });
    relay.script(challenge, {
      status: 200,
      json: { seed: "s33d", ts, sig: "c-sig", difficulty: 2 },
    });
    relay.script(register, { status: 200, json: { device_sig: "new-sig" } });
    relay.script(list, { status: 200, json: { items: [] } });

    expect(await listAppeals()).toEqual([]);
    expect(relay.requests.map((r) => r.route)).toEqual([list, challenge, register, list]);
    const [firstList, asked, registration, retried] = relay.requests;
    expect(firstList.headers["x-device-sig"]).toBe("old-sig");
    expect(asked.headers["x-device-id"]).toBe("dev-1");
    expect(asked.headers["content-type"]).toBe("application/json");

    const body = registration.body as { device_id: string; pow: Record<string, unknown> };
    expect(Object.keys(body)).toEqual(["device_id", "pow"]);
    expect(Object.keys(body.pow)).toEqual(["seed", "ts", "sig", "nonce"]);
    expect(body).toMatchObject({ device_id: "dev-1", pow: { seed: "s33d", ts, sig: "c-sig" } });
    const nonce = Number(body.pow.nonce);
    expect(String(nonce)).toBe(body.pow.nonce);
    expect(sha256Hex(`s33ddev-1${nonce}`)).toMatch(/^00/);
    for (let n = 0; n < nonce; n++) expect(sha256Hex(`s33ddev-1${n}`)).not.toMatch(/^00/);

    expect(retried.headers["x-device-sig"]).toBe("new-sig");
    expect(device.settings.get("device_sig")).toBe("new-sig");
  });

  it.each([
    ["the detail of a second 403", { status: 403, json: { detail: "ещё раз нет" } }, "ещё раз нет"],
    [
      "the status for a second bare 403",
      { status: 403 },
      "Сервер поддержки ответил ошибкой HTTP 403.",
    ],
    ["the no-access text for 401", { status: 401, json: { detail: "bad key" } }, noAccessText],
  ])("fails with %s and asks no third time", async (_, second, text) => {
    installFakeDevice({ device_id: "dev-1" });
    relay.script(list, { status: 403 }, second);
    await expect(listAppeals()).rejects.toThrow(text);
    expect(relay.of(list)).toHaveLength(2);
    expect(relay.of(register)).toHaveLength(1);
  });

  it.each([
    ["the challenge is refused", challenge, { status: 500 }],
    ["the registration is refused", register, { status: 429, json: { detail: "too many" } }],
    ["the registration carries no signature", register, { status: 200, json: {} }],
    [
      "the challenge cannot be met",
      challenge,
      { status: 200, json: { seed: "s", difficulty: 65 } },
    ],
  ])(
    "asks once more without a signature and keeps the stored one when %s",
    async (_, route, reply) => {
      const device = installFakeDevice({ device_id: "dev-1", device_sig: "old-sig" });
      relay.script(list, { status: 403 });
      relay.script(route, reply);
      expect(await listAppeals()).toEqual([]);
      const retried = relay.of(list)[1];
      expect(retried.headers).not.toHaveProperty("x-device-sig");
      expect(device.settings.get("device_sig")).toBe("old-sig");
    },
  );

  it("shows why the device could not register when the relay refuses it again", async () => {
    installFakeDevice({ device_id: "dev-1" });
    // A difficulty no device can meet is refused at once, without a digest, and said so.
    const digest = vi.spyOn(crypto.subtle, "digest");
    relay.script(list, { status: 403 }, { status: 403, json: { detail: "device unknown" } });
    relay.script(challenge, { status: 200, json: { seed: "s", difficulty: 64 } });
    await expect(listAppeals()).rejects.toThrow(proofOfWorkTooHard(64));
    expect(digest).not.toHaveBeenCalled();
    expect(relay.of(register)).toHaveLength(0);
    expect(relay.of(list)).toHaveLength(2);
  });

  it("runs one registration at a time for lists that meet a 403 together", async () => {
    installFakeDevice({ device_id: "dev-1" });
    let answerChallenge!: (reply: ScriptedReply) => void;
    relay.script(list, { status: 403 }, { status: 403 });
    relay.script(challenge, new Promise<ScriptedReply>((resolve) => (answerChallenge = resolve)));
    const first = listAppeals();
    const second = listAppeals();
    await vi.waitFor(() => {
      expect(relay.of(list)).toHaveLength(2);
      expect(relay.of(challenge)).toHaveLength(1);
    });
    await new Promise((resolve) => setTimeout(resolve, 0)); // the second list's 403 is read
    expect(registering()).toBe(true);
    answerChallenge({ status: 200, json: { seed: "s", ts: 1, sig: "c", difficulty: 1 } });
    expect(await first).toEqual([]);
    expect(await second).toEqual([]);
    expect(registering()).toBe(false);
    expect(relay.of(challenge)).toHaveLength(1);
    expect(relay.of(register)).toHaveLength(1);
    expect(
      relay
        .of(list)
        .slice(2)
        .map((r) => r.headers["x-device-sig"]),
    ).toEqual(["sig-issued", "sig-issued"]);
  });

  it("retries nothing but a 403", async () => {
    installFakeDevice({ device_id: "dev-1" });
    relay.script(list, { status: 500, json: { detail: "упал" } });
    await expect(listAppeals()).rejects.toThrow("упал");
    expect(relay.requests.map((r) => r.route)).toEqual([list]);
  });

  // The web view says "Load failed" for every request without an answer, and its own English
  // for a body that is no JSON; the broker reads what happened instead.
  it("names a request without an answer, offline or not, and a reply it cannot read", async () => {
    installFakeDevice({ device_id: "dev-1" });
    relay.script(list, "network-down", "network-down", {
      status: 200,
      text: "<html>portal</html>",
    });
    await expect(listAppeals()).rejects.toThrow(
      "Нет связи с сервером поддержки — проверьте подключение к интернету или попробуйте позже.",
    );
    const online = vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    await expect(listAppeals()).rejects.toThrow(
      "Нет подключения к интернету — проверьте сеть и повторите.",
    );
    online.mockRestore();
    await expect(listAppeals()).rejects.toThrow(unreadableReplyText);
  });

  it("hands on a reply without items unchecked, for the page to judge", async () => {
    installFakeDevice({ device_id: "dev-1" });
    relay.script(list, { status: 200, json: { items: "nope" } }, { status: 200, json: [] });
    expect(await listAppeals()).toBe("nope");
    expect(await listAppeals()).toBeUndefined();
  });
});

describe("sendAppeal", () => {
  it("sends a message without attachments as JSON, empty optional fields as null", async () => {
    installFakeDevice({ device_id: "dev-1" });
    await sendAppeal({
      kind: "question",
      text: "Как печатать?",
      attachments: [],
      confirmNoPdn: false,
    });
    const [sent] = relay.of(post);
    expect(sent.multipart).toBe(false);
    expect(sent.headers["content-type"]).toBe("application/json");
    expect(sent.headers).not.toHaveProperty("x-device-id");
    expect(sent.headers).not.toHaveProperty("x-device-sig");
    expect(Object.entries(sent.body as object)).toEqual([
      ["device_id", "dev-1"],
      ["kind", "question"],
      ["text", "Как печатать?"],
      ["category", null],
      ["region", null],
      ["app_version", "Веллумарк 0.2.10"],
      ["page", "/wishes"],
    ]);
  });

  it("sends attachments as multipart form data with every field in order, absent ones empty", async () => {
    installFakeDevice({ device_id: "dev-1" }, { appInfo: "нет связи с ядром" });
    window.location.hash = "";
    const shot = file("экран.png", "image/png", "png-bytes");
    const log = file("app.log", "", "log");
    for (const confirmNoPdn of [true, false]) {
      await sendAppeal({
        kind: "wish",
        text: "Добавьте банк",
        category: "Добавить банк",
        attachments: [shot, log],
        confirmNoPdn,
      });
    }
    const [confirmed, unconfirmed] = relay.of(post);
    expect(confirmed.multipart).toBe(true);
    expect(confirmed.headers).not.toHaveProperty("content-type");
    expect(confirmed.body).toEqual([
      ["device_id", "dev-1"],
      ["kind", "wish"],
      ["text", "Добавьте банк"],
      ["category", "Добавить банк"],
      ["region", ""],
      ["app_version", ""],
      ["page", ""],
      ["confirm_no_pii", "true"],
      ["attachments", { file: "экран.png", type: "image/png", size: 9 }],
      ["attachments", { file: "app.log", type: "", size: 3 }],
    ]);
    expect((unconfirmed.body as string[][])[7]).toEqual(["confirm_no_pii", "false"]);
  });

  it("keeps a signature the reply carries and accepts a reply without JSON", async () => {
    const device = installFakeDevice({ device_id: "dev-1" });
    relay.script(post, { status: 201, json: { device_sig: "from-send" } }, { status: 204 });
    const draft = { kind: "wish" as const, text: "a", attachments: [], confirmNoPdn: false };
    await sendAppeal(draft);
    expect(device.settings.get("device_sig")).toBe("from-send");
    await expect(sendAppeal(draft)).resolves.toBeUndefined();
  });

  it.each([
    [{ status: 500, json: { detail: "Очередь переполнена" } }, "Очередь переполнена"],
    [{ status: 401, json: { detail: "key" } }, noAccessText],
    [{ status: 413 }, "Сервер поддержки ответил ошибкой HTTP 413."],
    [
      "network-down" as const,
      "Нет связи с сервером поддержки — проверьте подключение к интернету или попробуйте позже.",
    ],
  ])("rejects an unsuccessful send (%j) with its text", async (reply, text) => {
    installFakeDevice({ device_id: "dev-1" });
    relay.script(post, reply);
    await expect(
      sendAppeal({ kind: "question", text: "a", attachments: [], confirmNoPdn: false }),
    ).rejects.toThrow(text);
  });
});
