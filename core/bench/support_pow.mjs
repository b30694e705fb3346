// Proof-of-work benchmark of the support page in the real web view: the time the page takes to
// solve the relay's challenge at difficulty 4 (65,536 tries expected), from the challenge leaving
// the relay until the solved registration arrives there. Each run makes the relay forget the
// device, so that the page's next list request is refused and the page registers again. Medians
// over the runs; also the time per try, which does not depend on the luck of the seed.
// Not a test; run it on a test build (the relay is named to the program as its server) with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=app VELLUMARK_RELAY_KEY=<the build's key> node core/bench/support_pow.mjs [runs] [difficulty]

import { button, waitForPage } from "../tests/e2e/page.mjs";
import { openFromSidebar } from "../tests/e2e/page_steps.mjs";
import { makeFolders, setTestServer } from "../tests/e2e/program.mjs";
import { startRelayServer } from "../tests/e2e/relay_server.mjs";
import { startSession } from "../tests/e2e/session.mjs";
import { median } from "./bench_clients.mjs";

const runs = Number(process.argv[2] ?? 15);
const difficulty = Number(process.argv[3] ?? 4);

const relay = await startRelayServer({
  relayKey: process.env.VELLUMARK_RELAY_KEY ?? "",
  difficulty,
});
const folders = makeFolders();
setTestServer(folders, { origin: relay.origin, caFile: relay.certificates.caFile });
const session = await startSession(folders, {
  certificates: [{ host: "127.0.0.1", certificateFile: relay.certificates.certFile }],
});
const { driver } = session;
try {
  await waitForPage(driver);
  await openFromSidebar(driver, "Поддержка", "Мои обращения и ответы");
  // The first list of the new installation registers once; the runs below each register again.
  await driver.wait(
    () => relay.registrations.some((r) => r.registeredAt !== null),
    120_000,
    "no first registration",
  );
  const deviceId = relay.registrations[0].deviceId;
  const refresh = await driver.findElement(button("Обновить"));
  const times = [];
  const perTry = [];
  for (let run = 0; run < runs; run++) {
    const done = relay.registrations.length;
    relay.forget(deviceId);
    await refresh.click();
    await driver.wait(
      () => relay.registrations.length > done && relay.registrations.at(-1).registeredAt !== null,
      120_000,
      `run ${run} did not register`,
    );
    const { challengedAt, registeredAt, nonce } = relay.registrations.at(-1);
    times.push(registeredAt - challengedAt);
    perTry.push((registeredAt - challengedAt) / (nonce + 1));
    console.log(`run ${run + 1}: ${(registeredAt - challengedAt).toFixed(0)} ms, nonce ${nonce}`);
  }
  const expectedTries = 16 ** difficulty;
  console.log(`difficulty ${difficulty}, ${runs} runs`);
  console.log(
    `median time: ${median(times).toFixed(0)} ms (min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)})`,
  );
  console.log(
    `median per try: ${(median(perTry) * 1000).toFixed(1)} µs -> ${((median(perTry) * expectedTries) / 1000).toFixed(2)} s for the expected ${expectedTries} tries`,
  );
} finally {
  await session.stop();
  await relay.stop();
  folders.remove();
}
