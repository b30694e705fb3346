// The web view's trust of the tests' loopback servers: a test build trusts the certificates in the
// file named by VELLUMARK_TEST_CA_FILE for 127.0.0.1, so the page's own fetches reach a test
// server on the build's server address; without the file the same fetch is refused.

import assert from "node:assert/strict";
import fs from "node:fs";
import https from "node:https";
import { test } from "node:test";

import { makeFolders, runScenario, testServerAddress, waitForPage } from "./harness.mjs";
import { appOrigin, makeCertificates } from "./relay_server.mjs";

const serverAddress = testServerAddress();

// An HTTPS server on the build's server address that answers every request with one text, to the
// program's page too.
async function startServer(certificates) {
  const server = https.createServer(
    {
      key: fs.readFileSync(certificates.keyFile),
      cert: fs.readFileSync(certificates.certFile),
    },
    (request, response) => {
      response.writeHead(200, {
        "Content-Type": "text/plain; charset=utf-8",
        "Access-Control-Allow-Origin": appOrigin,
      });
      response.end("доверяю");
    },
  );
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(Number(serverAddress.port || 443), "127.0.0.1", resolve);
  });
  return { stop: () => new Promise((resolve) => server.close(resolve)) };
}

// The page's fetch of the server: { text } or { error }.
function fetchFromPage(driver) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then((r) => r.text()).then((text) => done({ text }), (e) => done({ error: String(e) }));`,
    `${serverAddress.origin}/probe`,
  );
}

test("a page fetch reaches the tests' loopback HTTPS server with the test trust, and only with it", async () => {
  const certificates = makeCertificates();
  const server = await startServer(certificates);
  const trusted = makeFolders();
  const untrusted = makeFolders();
  try {
    trusted.env.VELLUMARK_TEST_CA_FILE = certificates.caFile;
    await runScenario(
      "trust-test-server",
      async ({ driver }) => {
        await waitForPage(driver);
        assert.deepEqual(await fetchFromPage(driver), { text: "доверяю" });
      },
      trusted,
    );

    await runScenario(
      "no-trust-without-the-file",
      async ({ driver }) => {
        await waitForPage(driver);
        const answer = await fetchFromPage(driver);
        assert.ok(answer.error, JSON.stringify(answer));
      },
      untrusted,
    );
  } finally {
    await server.stop();
    trusted.remove();
    untrusted.remove();
    certificates.remove();
  }
});
