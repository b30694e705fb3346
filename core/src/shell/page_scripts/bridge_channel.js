// The channel's end in the bridge's own script world, put into the top frame only. It takes the
// page's requests from a DOM event (worlds share the document, not their objects; a string passes
// between them as it is), posts the JSON text to the core and answers with another event. A
// request reads "{id} {json}", an answer "{id} {reply}", where the reply is {"ok": value} or
// {"err": text}: WebKit rejects a reply's error with an Error object, and the page expects the
// plain message text.
(() => {
  const channel = window.webkit.messageHandlers.vellumark;
  const textOf = (error) =>
    error && typeof error.message === "string" ? error.message : String(error);
  window.addEventListener("vellumark-bridge-request", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    event.preventDefault(); // tells the page that the request was taken
    const split = detail.indexOf(" ");
    const id = detail.slice(0, split);
    const answer = (text) =>
      window.dispatchEvent(new CustomEvent("vellumark-bridge-reply", { detail: `${id} ${text}` }));
    const failed = (error) => answer(JSON.stringify({ err: textOf(error) }));
    try {
      channel.postMessage(detail.slice(split + 1)).then(answer, failed);
    } catch (error) {
      failed(error);
    }
  });
})();
