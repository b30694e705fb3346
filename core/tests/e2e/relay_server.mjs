// A support relay of our own for the window tests and the proof-of-work benchmark: HTTPS on a free
// loopback port (the program is told it as its server) with a certificate authority and a server certificate made for each
// run, cross-origin answers for the program's page only, real challenges and proof-of-work checks,
// messages kept per device, replies scripted per route, and every request recorded.
//
// Routes (below "/relay"): GET and POST /api/v1/appeals, GET /api/v1/device/challenge, POST
// /api/v1/device/sig. A list request without a signature this server issued is refused with 403,
// as the real relay refuses a device it does not know. POST /api/event records usage events.

import crypto from "node:crypto";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import https from "node:https";
import os from "node:os";
import path from "node:path";

export const appOrigin = "vellumark://app";
const allowedHeaders = "content-type, x-relay-key, x-device-id, x-device-sig";

// Makes ca.pem and, signed by it, server.pem and server.key for 127.0.0.1 in a new folder. The
// program's test trust (VELLUMARK_TEST_CA_FILE) is pointed at ca.pem, which therefore also holds
// the server's certificate after the authority: the core's HTTP client trusts the authority, the
// web view the server's certificate itself.
export function makeCertificates() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vellumark-relay-"));
  const openssl = (...args) => execFileSync("openssl", args, { cwd: dir, stdio: "pipe" });
  const key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"];
  openssl(
    "req",
    "-x509",
    ...key,
    "-keyout",
    "ca.key",
    "-out",
    "ca.pem",
    "-days",
    "2",
    "-subj",
    "/CN=Vellumark test relay CA",
    "-addext",
    "basicConstraints=critical,CA:TRUE",
    "-addext",
    "keyUsage=critical,keyCertSign,cRLSign",
  );
  openssl("req", ...key, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1");
  fs.writeFileSync(
    path.join(dir, "server.ext"),
    "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n",
  );
  openssl(
    "x509",
    "-req",
    "-in",
    "server.csr",
    "-CA",
    "ca.pem",
    "-CAkey",
    "ca.key",
    "-CAcreateserial",
    "-out",
    "server.pem",
    "-days",
    "2",
    "-extfile",
    "server.ext",
  );
  fs.rmSync(path.join(dir, "ca.key"));
  fs.appendFileSync(path.join(dir, "ca.pem"), fs.readFileSync(path.join(dir, "server.pem")));
  return {
    dir,
    caFile: path.join(dir, "ca.pem"),
    certFile: path.join(dir, "server.pem"),
    keyFile: path.join(dir, "server.key"),
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

// Ends a loopback server of the tests: its open connections, its listening, then its certificates.
export function stopServer(server, certificates) {
  return new Promise((resolve) => {
    server.closeAllConnections();
    server.close(() => {
      certificates.remove();
      resolve();
    });
  });
}

const sha256Hex = (text) => crypto.createHash("sha256").update(text, "utf8").digest("hex");

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks)));
    request.on("error", reject);
  });
}

// The body as the relay reads it: multipart fields in order (files as name, type and size), JSON,
// or undefined when empty.
async function parseBody(request, bytes) {
  const type = request.headers["content-type"] ?? "";
  if (type.startsWith("multipart/form-data")) {
    const form = await new Request("http://relay/", {
      method: "POST",
      headers: { "content-type": type },
      body: bytes,
    }).formData();
    return {
      multipart: true,
      body: [...form.entries()].map(([name, value]) =>
        typeof value === "string"
          ? [name, value]
          : [name, { file: value.name, type: value.type, size: value.size }],
      ),
    };
  }
  if (bytes.length === 0) return { multipart: false, body: undefined };
  return { multipart: false, body: JSON.parse(bytes.toString("utf8")) };
}

/**
 * Starts the relay on 127.0.0.1 at `port` (0: a free one). Options: relayKey (expected in
 * "X-Relay-Key"), difficulty of the challenges. Resolves with the server's handle (see the
 * returned object).
 */
export async function startRelayServer({ port = 0, relayKey = "", difficulty = 3 } = {}) {
  const certificates = makeCertificates();
  const secret = crypto.randomBytes(32);
  const requests = []; // { route, headers, body, multipart, at }
  const preflights = []; // { path, origin, headers }
  const events = []; // usage events as posted
  const registrations = []; // { deviceId, challengedAt, registeredAt, nonce }
  const scripted = new Map(); // route -> queued replies
  const appeals = new Map(); // device id -> Appeal[]
  const signatures = new Map(); // device id -> the signature issued last
  const tlsErrors = [];
  let nextId = 1;

  const challengeSig = (seed, deviceId, ts) =>
    crypto
      .createHmac("sha256", secret)
      .update(`${seed}|${deviceId}|${JSON.stringify(ts)}`)
      .digest("hex");

  function reply(response, status, json) {
    const text = json === undefined ? "" : typeof json === "string" ? json : JSON.stringify(json);
    response.writeHead(
      status,
      json === undefined || typeof json === "string" ? {} : { "content-type": "application/json" },
    );
    response.end(text);
  }

  function routeRelay(route, headers, parsed) {
    const deviceId = headers["x-device-id"] ?? "";
    switch (route) {
      case "GET /api/v1/appeals": {
        const sig = headers["x-device-sig"];
        if (!deviceId) return [400, { detail: "X-Device-Id missing" }];
        if (!sig || signatures.get(deviceId) !== sig)
          return [403, { detail: "device not registered" }];
        return [200, { items: appeals.get(deviceId) ?? [] }];
      }
      case "POST /api/v1/appeals": {
        const fields = parsed.multipart
          ? Object.fromEntries(parsed.body.filter(([, v]) => typeof v === "string"))
          : parsed.body;
        const files = parsed.multipart
          ? parsed.body.filter(([name]) => name === "attachments").map(([, f]) => f)
          : [];
        const item = {
          id: `u${nextId++}`,
          role: "user",
          kind: fields.kind,
          ...(fields.category ? { category: fields.category } : {}),
          ...(fields.region ? { region: fields.region } : {}),
          created_at: Math.floor(Date.now() / 1000),
          text: fields.text,
          ...(files.length
            ? {
                attachments: files.map((f) => ({
                  filename: f.file,
                  size: f.size,
                  status: "stored",
                })),
              }
            : {}),
        };
        appeals.set(fields.device_id, [...(appeals.get(fields.device_id) ?? []), item]);
        return [201, { id: item.id }];
      }
      case "GET /api/v1/device/challenge": {
        if (!deviceId) return [400, { detail: "X-Device-Id missing" }];
        const seed = crypto.randomBytes(8).toString("hex");
        const ts = { issued: Math.floor(Date.now() / 1000) };
        registrations.push({
          deviceId,
          challengedAt: performance.now(),
          registeredAt: null,
          nonce: null,
        });
        return [200, { seed, ts, sig: challengeSig(seed, deviceId, ts), difficulty }];
      }
      case "POST /api/v1/device/sig": {
        const { device_id: id, pow } = parsed.body ?? {};
        const valid =
          typeof id === "string" &&
          pow &&
          typeof pow.seed === "string" &&
          /^(?:0|[1-9]\d*)$/.test(pow.nonce ?? "") &&
          pow.sig === challengeSig(pow.seed, id, pow.ts) &&
          sha256Hex(`${pow.seed}${id}${pow.nonce}`).startsWith("0".repeat(difficulty));
        if (!valid) return [400, { detail: "proof of work rejected" }];
        const sig = `dsig-${crypto.randomBytes(12).toString("hex")}`;
        signatures.set(id, sig);
        const open = registrations.findLast((r) => r.deviceId === id && r.registeredAt === null);
        if (open)
          Object.assign(open, { registeredAt: performance.now(), nonce: Number(pow.nonce) });
        return [200, { device_sig: sig }];
      }
      default:
        return [404, { detail: "not found" }];
    }
  }

  async function handle(request, response) {
    const url = new URL(request.url, "https://127.0.0.1");
    const origin = request.headers.origin;
    if (origin === appOrigin) {
      response.setHeader("Access-Control-Allow-Origin", appOrigin);
      response.setHeader("Vary", "Origin");
    }
    if (request.method === "OPTIONS") {
      preflights.push({
        path: url.pathname,
        origin,
        headers: request.headers["access-control-request-headers"] ?? "",
      });
      if (origin !== appOrigin) return reply(response, 403);
      response.setHeader("Access-Control-Allow-Methods", "GET, POST");
      response.setHeader("Access-Control-Allow-Headers", allowedHeaders);
      return reply(response, 204);
    }
    const bytes = await readBody(request);
    if (url.pathname === "/api/event" && request.method === "POST") {
      events.push(JSON.parse(bytes.toString("utf8")));
      return reply(response, 204);
    }
    if (!url.pathname.startsWith("/relay/")) return reply(response, 404);
    const route = `${request.method} ${url.pathname.slice("/relay".length)}`;
    const parsed = await parseBody(request, bytes);
    requests.push({ route, headers: { ...request.headers }, ...parsed, at: performance.now() });
    if (request.headers["x-relay-key"] !== relayKey)
      return reply(response, 401, { detail: "relay key refused" });
    const queue = scripted.get(route);
    // A reply marked `always` answers every request of its route until the route is unscripted.
    const queued = queue?.[0]?.always ? queue[0] : queue?.shift();
    // A server that takes the request and never answers it: the connection just ends.
    if (queued?.hangUp) return request.socket.destroy();
    if (queued) return reply(response, queued.status, queued.json ?? queued.text);
    const [status, json] = routeRelay(route, request.headers, parsed);
    return reply(response, status, json);
  }

  const server = https.createServer(
    { key: fs.readFileSync(certificates.keyFile), cert: fs.readFileSync(certificates.certFile) },
    (request, response) =>
      handle(request, response).catch((error) => reply(response, 500, { detail: String(error) })),
  );
  server.on("tlsClientError", (error) => tlsErrors.push(error.message));
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });

  return {
    origin: `https://127.0.0.1:${server.address().port}`,
    certificates,
    requests,
    preflights,
    events,
    registrations,
    tlsErrors,
    /** The recorded relay requests of one route ("GET /api/v1/appeals"). */
    of: (route) => requests.filter((r) => r.route === route),
    /**
     * Queues replies ({ status, json }, { status, text }, or { hangUp: true } for no answer at all)
     * for the next requests of a route. A reply with `always: true` is not used up: it answers
     * every later request of the route until `unscript`.
     */
    script: (route, ...replies) =>
      scripted.set(route, [...(scripted.get(route) ?? []), ...replies]),
    /** Drops what is still queued for a route: its requests get the relay's own replies again. */
    unscript: (route) => scripted.delete(route),
    /** Adds a message to the list of a device, as the maker's answer or any hand-made item. */
    addItem: (deviceId, item) =>
      appeals.set(deviceId, [...(appeals.get(deviceId) ?? []), { id: `b${nextId++}`, ...item }]),
    /** Marks a device as registered with this signature, so its list requests are served. */
    register: (deviceId, sig) => signatures.set(deviceId, sig),
    /** Forgets a device's signature: its next list request is refused and it registers again. */
    forget: (deviceId) => signatures.delete(deviceId),
    stop: () => stopServer(server, certificates),
  };
}
