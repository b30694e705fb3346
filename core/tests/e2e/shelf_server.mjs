// A bank-pack shelf of our own for the window tests and benchmarks: HTTPS on loopback with a
// certificate authority made for each run, files signed at run time with the test build's key
// (its private half lies in the build folder), and every request recorded.

import crypto from "node:crypto";
import fs from "node:fs";
import https from "node:https";

import { makeCertificates, stopServer } from "./relay_server.mjs";

/** The shelf's path on the maker's server, as the program's default index address has it. */
export const shelfPath = "/promo/bankpack";

/**
 * Starts the shelf on 127.0.0.1 at `port` (0: a free one), signing with the PEM private key in
 * `signingKeyFile`. Resolves with the shelf's handle.
 */
export async function startShelfServer({ port = 0, signingKeyFile }) {
  const certificates = makeCertificates();
  const key = crypto.createPrivateKey(fs.readFileSync(signingKeyFile));
  const files = new Map(); // path below the shelf -> body text
  const requests = [];

  /** The envelope text of `payload`, signed as the maker signs shelf files. */
  const envelope = (payload) =>
    JSON.stringify({
      sha256: crypto.createHash("sha256").update(payload, "utf8").digest("hex"),
      signature: `ed25519:${crypto.sign(null, Buffer.from(payload, "utf8"), key).toString("base64")}`,
      payload,
    });

  const server = https.createServer(
    { key: fs.readFileSync(certificates.keyFile), cert: fs.readFileSync(certificates.certFile) },
    (request, response) => {
      const url = new URL(request.url, "https://127.0.0.1");
      requests.push(url.pathname);
      const name = url.pathname.startsWith(`${shelfPath}/`)
        ? url.pathname.slice(shelfPath.length + 1)
        : null;
      const body = name === null ? undefined : files.get(name);
      if (body === undefined) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { "content-type": "application/json" });
      response.end(body);
    },
  );
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  const origin = `https://127.0.0.1:${server.address().port}`;

  return {
    origin,
    indexUrl: `${origin}${shelfPath}/index.signed.json`,
    caFile: certificates.caFile,
    certFile: certificates.certFile,
    requests,
    /** Serves `payload` (text) inside a signed envelope as the shelf file `name`. */
    putSigned: (name, payload) => files.set(name, envelope(payload)),
    /** Serves `text` as it is. */
    putRaw: (name, text) => files.set(name, text),
    /** Serves the index of `entries` ({bank_id, version, file, original?}). */
    putIndex: (entries) =>
      files.set("index.signed.json", envelope(JSON.stringify({ schema: "1", packs: entries }))),
    /** An original form's payload: its file name and its bytes. */
    originalPayload: (name, bytes) =>
      JSON.stringify({ name, data: Buffer.from(bytes).toString("base64") }),
    stop: () => stopServer(server, certificates),
  };
}
