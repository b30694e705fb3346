// The channel's end in the bridge's own script world, put into the top frame only. It takes the
// page's requests from a DOM event (worlds share the document, not their objects; a string passes
// between them as it is), posts the JSON text to the core and answers with another event. A
// request reads "{id} {json}", an answer "{id} {reply}", where the reply is {"ok": value} or
// {"err": text}. The core sends its reply as the message's error text (it makes no JavaScript
// value on its side), which WebKit hands over as an Error; that text is the reply as it is. Any
// other error (WebKit's own failure) is wrapped into a reply here.
(() => {
  const channel = window.webkit.messageHandlers.vellumark;
  const textOf = (error) =>
    error && typeof error.message === "string" ? error.message : String(error);
  const isReply = (text) => text.startsWith('{"ok":') || text.startsWith('{"err":');
  window.addEventListener("vellumark-bridge-request", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    event.preventDefault(); // tells the page that the request was taken
    const split = detail.indexOf(" ");
    const id = detail.slice(0, split);
    const answer = (text) =>
      window.dispatchEvent(new CustomEvent("vellumark-bridge-reply", { detail: `${id} ${text}` }));
    const failed = (error) => answer(JSON.stringify({ err: textOf(error) }));
    const settled = (error) => (isReply(textOf(error)) ? answer(textOf(error)) : failed(error));
    try {
      channel.postMessage(detail.slice(split + 1)).then(answer, settled);
    } catch (error) {
      failed(error);
    }
  });
})();
