// A stand-in for the support relay on the network (fetch) and for the core's settings (the
// bridge): every request is recorded with its headers and body, replies are scripted per route.
import { vi } from "vitest";

import { relayBase } from "@/lib/support/supportRelay";
import { installFakeBridge, type FakeBridge } from "@/test/fakeBridge";

/** A file part of a multipart body as the relay saw it. */
export interface RecordedFile {
  file: string;
  type: string;
  size: number;
}

export interface RecordedRequest {
  /** Method and path below the relay base, e.g. "GET /api/v1/appeals". */
  route: string;
  url: string;
  /** Header names in lower case. */
  headers: Record<string, string>;
  /** Parsed JSON (else the raw text), the multipart fields in order, or undefined without a body. */
  body: unknown;
  multipart: boolean;
}

/** A scripted reply: a status with a JSON body (or raw text), or a failure of the network. */
export type ScriptedReply = { status: number; json?: unknown; text?: string } | "network-down";

const defaults: Record<string, ScriptedReply> = {
  "GET /api/v1/appeals": { status: 200, json: { items: [] } },
  "POST /api/v1/appeals": { status: 200, json: { id: "a-new" } },
  "GET /api/v1/device/challenge": {
    status: 200,
    json: { seed: "seed", ts: 1_700_000_000, sig: "challenge-sig", difficulty: 1 },
  },
  "POST /api/v1/device/sig": { status: 200, json: { device_sig: "sig-issued" } },
};

export interface FakeRelay {
  requests: RecordedRequest[];
  /**
   * Queues replies for a route; when its queue is empty the route's default answers. A promised
   * reply holds the request until it settles.
   */
  script(route: string, ...replies: (ScriptedReply | Promise<ScriptedReply>)[]): void;
  /** The recorded requests of one route. */
  of(route: string): RecordedRequest[];
}

function recordBody(body: BodyInit | null | undefined): { body: unknown; multipart: boolean } {
  if (body instanceof FormData) {
    const fields = [...body.entries()].map(([name, value]) =>
      typeof value === "string"
        ? [name, value]
        : [name, { file: value.name, type: value.type, size: value.size } satisfies RecordedFile],
    );
    return { body: fields, multipart: true };
  }
  if (body == null) return { body: undefined, multipart: false };
  try {
    return { body: JSON.parse(String(body)), multipart: false };
  } catch {
    return { body: String(body), multipart: false };
  }
}

/** Replaces fetch with the fake relay. */
export function installFakeRelay(): FakeRelay {
  const requests: RecordedRequest[] = [];
  const queues = new Map<string, (ScriptedReply | Promise<ScriptedReply>)[]>();
  const fetchFake = vi.fn(async (url: string, init: RequestInit = {}) => {
    const path = String(url).startsWith(relayBase) ? String(url).slice(relayBase.length) : url;
    const route = `${init.method ?? "GET"} ${path}`;
    const headers = Object.fromEntries(new Headers(init.headers).entries());
    requests.push({ route, url: String(url), headers, ...recordBody(init.body) });
    const reply = await (queues.get(route)?.shift() ?? defaults[route] ?? { status: 404 });
    if (reply === "network-down") throw new TypeError("Load failed");
    const text = reply.text ?? (reply.json === undefined ? "" : JSON.stringify(reply.json));
    return new Response(text === "" ? null : text, { status: reply.status });
  });
  vi.stubGlobal("fetch", fetchFake);
  return {
    requests,
    script(route, ...replies) {
      queues.set(route, [...(queues.get(route) ?? []), ...replies]);
    },
    of: (route) => requests.filter((request) => request.route === route),
  };
}

export interface FakeDevice {
  bridge: FakeBridge;
  settings: Map<string, string>;
}

/**
 * The core's side of the relay client: settings kept in a map, the program's information, and
 * optional failures of the commands (a thrown text rejects the command, as the core does).
 */
export function installFakeDevice(
  initial: Record<string, string> = {},
  failures: { get?: string; set?: string; appInfo?: string } = {},
): FakeDevice {
  const settings = new Map(Object.entries(initial));
  const bridge = installFakeBridge({
    get_setting: ({ key }) => {
      if (failures.get) throw failures.get;
      return settings.get(String(key)) ?? null;
    },
    set_setting: ({ key, value }) => {
      if (failures.set) throw failures.set;
      settings.set(String(key), String(value));
      return null;
    },
    get_app_info: () => {
      if (failures.appInfo) throw failures.appInfo;
      return { name: "Веллумарк", version: "0.2.10", platform: "linux" };
    },
  });
  return { bridge, settings };
}
