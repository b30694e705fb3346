// The bridge object of the page's own world, window.__VELLUMARK__ (its name is kBridgeName of
// shell/bridge.h, which the shared_facts test holds this script to). invoke() writes the request as
// JSON text itself, so the members of the arguments reach the core in the order the page wrote
// them, and hands it to the channel's end in the bridge's world (bridge_channel.js) through a DOM
// event; it rejects with the plain message text. listen/unlisten and the shell's events (emit)
// stay inside the page. The names it uses are taken before the page's own scripts run, so a page
// that replaces them later cannot redirect the requests.
(() => {
  const send = EventTarget.prototype.dispatchEvent.bind(window);
  const Request = CustomEvent;
  const toText = JSON.stringify;
  const fromText = JSON.parse;
  const textOf = (error) =>
    error && typeof error.message === "string" ? error.message : String(error);
  const waiting = new Map();
  let nextRequest = 1;
  window.addEventListener("vellumark-bridge-reply", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const split = detail.indexOf(" ");
    const id = Number(detail.slice(0, split));
    const settle = waiting.get(id);
    if (!settle) return;
    waiting.delete(id);
    settle(detail.slice(split + 1));
  });
  const listeners = new Map();
  let nextListener = 1;
  const listen = (event, handler) => {
    const id = nextListener++;
    listeners.set(id, { event: String(event), handler });
    return Promise.resolve(id);
  };
  const unlisten = (id) => {
    listeners.delete(id);
    return Promise.resolve(null);
  };
  const invoke = (cmd, args) => {
    const name = String(cmd);
    const payload = args === undefined || args === null ? {} : args;
    if (name === "plugin:event|listen") return listen(payload.event, payload.handler);
    if (name === "plugin:event|unlisten") return unlisten(payload.eventId ?? payload.id);
    let text;
    try {
      text = toText({ cmd: name, args: payload });
    } catch (error) {
      return Promise.reject(textOf(error));
    }
    return new Promise((resolve, reject) => {
      const id = nextRequest++;
      waiting.set(id, (answerText) => {
        try {
          const answer = fromText(answerText);
          if ("err" in answer) reject(answer.err);
          else resolve(answer.ok);
        } catch (error) {
          reject(textOf(error));
        }
      });
      const request = new Request("vellumark-bridge-request", {
        detail: `${id} ${text}`,
        cancelable: true,
      });
      if (send(request)) {
        waiting.delete(id);
        reject("the command channel is not available");
      }
    });
  };
  const emit = (event, payload) => {
    for (const entry of [...listeners.values()]) {
      if (entry.event !== event) continue;
      try {
        entry.handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, "__VELLUMARK__", {
    value: Object.freeze({ invoke, listen, unlisten, emit }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
