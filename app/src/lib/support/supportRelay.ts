// The support relay client: the page's questions and wishes go to the maker's relay over HTTPS,
// straight from the web view, and the relay's answers come back as a list. The core only keeps
// the device identity in the settings file. Every operation resolves with its value or rejects
// with an Error whose message is the text the page shows.
import { getAppInfo, getSetting, setSetting } from "@/lib/bridge/commandApi";
import { isObject } from "@/lib/bridge/json";
import { httpStatusText, unreachableText } from "@/lib/bridge/network";
import { serverOrigin } from "@/lib/bridge/serverOrigin";
import { settingKeys } from "@/lib/bridge/settingKeys";
import { proofOfWorkFailed, solveProofOfWork } from "./proofOfWork";

/** Where every relay path is appended. */
export const relayBase = `${serverOrigin}/relay`;
/** The relay's access key: the same in every copy of the program, so not a secret. */
export const relayKey = __VELLUMARK_RELAY_KEY__;

export const noAccessText = "Нет доступа к серверу поддержки.";
export const noSignatureText = "Сервер поддержки не выдал подпись устройства.";
export const unreadableReplyText = "Сервер поддержки прислал ответ, который программа не понимает.";
export const noAnswerText = "Сервер поддержки не ответил за минуту — попробуйте позже.";
/**
 * How long a request may wait for the relay's answer. A send carries up to 10 MB of attachments,
 * which a slow office line takes most of a minute to upload; a relay that has not answered by then
 * is not coming back, and the broker is told so (`noAnswerText`, which names the minute). Shorter
 * would cut off a large send that was on its way; longer would leave the page waiting on nothing.
 */
export const relayTimeoutMs = 60_000;

export type AppealKind = "question" | "wish";

/** A file of a message as the relay lists it. */
export interface AppealAttachment {
  filename: string;
  size: number;
  /** "expired": the file was not delivered. */
  status: string;
}

/** One message of this device ("user") or one answer of the maker ("bot"). */
export interface Appeal {
  id: string;
  role: string;
  kind: string;
  category?: string;
  region?: string;
  /** Unix seconds. */
  created_at: number;
  text: string;
  attachments?: AppealAttachment[];
}

/** What the page hands over to send one message. */
export interface AppealDraft {
  kind: AppealKind;
  text: string;
  category?: string;
  region?: string;
  attachments: readonly File[];
  /** True when the user confirmed that the attachments hold no personal data. */
  confirmNoPdn: boolean;
}

interface ProofOfWork {
  seed: string;
  ts: unknown;
  sig: unknown;
  nonce: string;
}

/** Commands reject with plain text; the relay's callers expect an Error carrying it. */
const asError = (reason: unknown) =>
  reason instanceof Error
    ? reason
    : new Error(typeof reason === "string" ? reason : String(reason));

const storedText = (value: unknown) => (typeof value === "string" && value !== "" ? value : null);

async function readOrMakeDeviceId(): Promise<string> {
  try {
    const stored = storedText(await getSetting(settingKeys.deviceId));
    if (stored) return stored;
    const made = crypto.randomUUID();
    await setSetting(settingKeys.deviceId, made);
    return made;
  } catch (reason) {
    throw asError(reason);
  }
}

// A list poll and a send may both ask for the id of a fresh installation at once; they share one
// lookup, so that the device never makes two ids and loses the messages sent under the first.
let pendingDeviceId: Promise<string> | null = null;

/** The stored device id; made, stored and returned when there is none. */
export function getDeviceId(): Promise<string> {
  if (!pendingDeviceId) {
    pendingDeviceId = readOrMakeDeviceId().finally(() => {
      pendingDeviceId = null;
    });
  }
  return pendingDeviceId;
}

/** The stored device signature, or null when there is none or it cannot be read. */
export async function getDeviceSig(): Promise<string | null> {
  try {
    return storedText(await getSetting(settingKeys.deviceSig));
  } catch {
    return null;
  }
}

/** Stores a signature the relay issued; a failure is ignored (the relay asks again later). */
export async function saveDeviceSig(sig: string): Promise<void> {
  try {
    await setSetting(settingKeys.deviceSig, sig);
  } catch {
    // The next list request simply registers again.
  }
}

/**
 * One request to the relay. The access key always goes along; form data keeps the multipart type
 * that fetch writes with its boundary, anything else is sent as JSON unless the caller says
 * otherwise. A request that reached no server (no network, no connection, TLS, refused by CORS)
 * or got no answer within `relayTimeoutMs` rejects with the broker's text for it instead of the
 * web view's.
 */
export function relayFetch(path: string, init: RequestInit = {}): Promise<Response> {
  const headers = new Headers(init.headers);
  headers.set("X-Relay-Key", relayKey);
  if (init.body instanceof FormData) headers.delete("Content-Type");
  else if (!headers.has("Content-Type")) headers.set("Content-Type", "application/json");
  const limit = new AbortController();
  const timer = setTimeout(() => limit.abort(), relayTimeoutMs);
  return fetch(`${relayBase}${path}`, { ...init, headers, signal: limit.signal })
    .catch(() => {
      throw new Error(limit.signal.aborted ? noAnswerText : unreachableText("сервером поддержки"));
    })
    .finally(() => clearTimeout(timer));
}

/** The JSON body of a successful reply; a body that is no JSON rejects with the broker's text. */
async function replyJson(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    throw new Error(unreadableReplyText);
  }
}

/**
 * The error for an unsuccessful reply: no access for 401 whatever the body says, else the
 * reply's own non-empty `detail` text, else the status.
 */
export async function relayError(response: Response): Promise<Error> {
  if (response.status === 401) return new Error(noAccessText);
  try {
    const body: unknown = await response.json();
    if (isObject(body) && typeof body.detail === "string" && body.detail.trim() !== "") {
      return new Error(body.detail);
    }
  } catch {
    // No JSON body: the status says it.
  }
  return new Error(`Сервер поддержки ответил ошибкой ${httpStatusText(response)}.`);
}

/** Stores the signature a successful reply carries, if any. */
async function keepSignature(body: unknown): Promise<void> {
  const sig = isObject(body) ? storedText(body.device_sig) : null;
  if (sig) await saveDeviceSig(sig);
}

/** Fetches a challenge for the device and solves it. */
export async function requestProofOfWork(deviceId: string): Promise<ProofOfWork> {
  const response = await relayFetch("/api/v1/device/challenge", {
    method: "GET",
    headers: { "X-Device-Id": deviceId },
  });
  if (!response.ok) throw await relayError(response);
  const challenge: unknown = await replyJson(response);
  if (!isObject(challenge) || typeof challenge.seed !== "string") {
    throw new Error(proofOfWorkFailed);
  }
  const nonce = await solveProofOfWork(challenge.seed, deviceId, challenge.difficulty as number);
  return { seed: challenge.seed, ts: challenge.ts, sig: challenge.sig, nonce };
}

async function registerOnce(deviceId: string): Promise<string> {
  const pow = await requestProofOfWork(deviceId);
  const response = await relayFetch("/api/v1/device/sig", {
    method: "POST",
    body: JSON.stringify({ device_id: deviceId, pow }),
  });
  if (!response.ok) throw await relayError(response);
  const body: unknown = await replyJson(response);
  const sig = isObject(body) ? storedText(body.device_sig) : null;
  if (!sig) throw new Error(noSignatureText);
  await saveDeviceSig(sig);
  return sig;
}

// A list poll, a refresh and a send may all meet a 403 while a registration is under way; they
// share that one instead of each fetching and solving a challenge of its own.
let pendingRegistration: Promise<string> | null = null;

/**
 * Proves the work, asks the relay for a signature, stores and returns it. One registration runs
 * at a time: a call while one is under way gets that one's outcome.
 */
export function registerDevice(deviceId: string): Promise<string> {
  if (!pendingRegistration) {
    pendingRegistration = registerOnce(deviceId).finally(() => {
      pendingRegistration = null;
    });
  }
  return pendingRegistration;
}

/** True while a registration is under way; the page's list poll lets its turn pass then. */
export function registering(): boolean {
  return pendingRegistration !== null;
}

/** The current route: the location's fragment without its "#". */
function currentPage(): string {
  try {
    return window.location.hash.replace(/^#/, "");
  } catch {
    return "";
  }
}

/** "Веллумарк 0.2.10", or "" when the core cannot tell. */
async function appVersion(): Promise<string> {
  try {
    const info: unknown = await getAppInfo();
    if (isObject(info) && typeof info.name === "string" && typeof info.version === "string") {
      return `${info.name} ${info.version}`;
    }
  } catch {
    // No information: the field goes empty.
  }
  return "";
}

/** Sends one message: as JSON without attachments, as multipart form data with them. */
export async function sendAppeal(draft: AppealDraft): Promise<void> {
  const [deviceId, version] = await Promise.all([getDeviceId(), appVersion()]);
  const fields: [string, string][] = [
    ["device_id", deviceId],
    ["kind", draft.kind],
    ["text", draft.text],
    ["category", draft.category ?? ""],
    ["region", draft.region ?? ""],
    ["app_version", version],
    ["page", currentPage()],
  ];
  let body: BodyInit;
  if (draft.attachments.length > 0) {
    const form = new FormData();
    for (const [name, value] of fields) form.append(name, value);
    form.append("confirm_no_pii", draft.confirmNoPdn ? "true" : "false");
    for (const file of draft.attachments) form.append("attachments", file, file.name);
    body = form;
  } else {
    const optional = new Set(["category", "region", "app_version", "page"]);
    body = JSON.stringify(
      Object.fromEntries(
        fields.map(([name, value]) => [name, optional.has(name) && value === "" ? null : value]),
      ),
    );
  }
  const response = await relayFetch("/api/v1/appeals", { method: "POST", body });
  if (!response.ok) throw await relayError(response);
  try {
    await keepSignature(await response.json());
  } catch {
    // A reply without JSON is still a delivered message.
  }
}

function requestList(deviceId: string, sig: string | null): Promise<Response> {
  const headers: Record<string, string> = { "X-Device-Id": deviceId };
  if (sig) headers["X-Device-Sig"] = sig;
  return relayFetch("/api/v1/appeals", { method: "GET", headers });
}

/**
 * The messages and answers of this device, as the reply's `items` (unchecked: the page decides
 * what it can show). A 403 makes the device register once and ask once more; when the relay
 * refuses that again after the registration failed, the registration's error says why.
 */
export async function listAppeals(): Promise<unknown> {
  const deviceId = await getDeviceId();
  const sig = await getDeviceSig();
  let response = await requestList(deviceId, sig);
  if (response.status === 403) {
    const registered = await registerDevice(deviceId).then(
      (fresh): { sig: string | null; refused: Error | null } => ({ sig: fresh, refused: null }),
      (reason: unknown) => ({ sig: null, refused: asError(reason) }),
    );
    response = await requestList(deviceId, registered.sig);
    if (response.status === 403 && registered.refused) throw registered.refused;
  }
  if (!response.ok) throw await relayError(response);
  const body: unknown = await replyJson(response);
  await keepSignature(body);
  return isObject(body) ? body.items : undefined;
}
