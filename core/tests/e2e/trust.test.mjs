// The web view's trust of the tests' loopback servers: a test build trusts the certificates in the
// file named by VELLUMARK_TEST_CA_FILE for 127.0.0.1, so the page's own fetches reach a test
// server named to it as its server; without the file the same fetch is refused.

import assert from "node:assert/strict";
import fs from "node:fs";
import https from "node:https";
import { test } from "node:test";

import { waitForPage } from "./page.mjs";
import { dataFolder, makeFolders, setTestServer, startProgram } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { appOrigin, makeCertificates } from "./relay_server.mjs";

// An HTTPS server on a free loopback port that answers every request with one text, to the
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
    server.listen(0, "127.0.0.1", resolve);
  });
  return {
    origin: `https://127.0.0.1:${server.address().port}`,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The page's fetch of the server at `origin`: { text } or { error }.
function fetchFromPage(driver, origin) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then((r) => r.text()).then((text) => done({ text }), (e) => done({ error: String(e) }));`,
    `${origin}/probe`,
  );
}

test("a page fetch reaches the tests' loopback HTTPS server with the test trust, and only with it", async () => {
  const certificates = makeCertificates();
  const server = await startServer(certificates);
  const trusted = makeFolders();
  const untrusted = makeFolders();
  try {
    setTestServer(trusted, { origin: server.origin, caFile: certificates.caFile });
    // The same server without the test trust: the page's policy lets the fetch go, the web view
    // refuses the certificate.
    untrusted.env.VELLUMARK_TEST_SERVER = server.origin;
    await runScenario(
      "trust-test-server",
      async ({ driver }) => {
        await waitForPage(driver);
        assert.deepEqual(await fetchFromPage(driver, server.origin), { text: "доверяю" });
      },
      trusted,
    );

    await runScenario(
      "no-trust-without-the-file",
      async ({ driver }) => {
        await waitForPage(driver);
        const answer = await fetchFromPage(driver, server.origin);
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

test("a test server named wrongly ends the start and says so", async () => {
  const folders = makeFolders();
  try {
    folders.env.VELLUMARK_TEST_SERVER = "https://example.com:443";
    const { exited } = startProgram(folders.env);
    const { code, stderr } = await exited;
    assert.equal(code, 101);
    assert.equal(
      stderr,
      'error while running Vellumark: VELLUMARK_TEST_SERVER="https://example.com:443" is no ' +
        "loopback https origin with a port (https://127.0.0.1:<port>)\n",
    );
    // Nothing was started on the data folder.
    assert.equal(fs.existsSync(dataFolder(folders)), false);
  } finally {
    folders.remove();
  }
});
