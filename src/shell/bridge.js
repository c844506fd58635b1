// The command bridge of the desktop shell, injected into the top frame of
// every page it hosts before the page's own scripts run. The page calls
// window.__TAVELIN__.invoke(command, args) and gets a promise of the reply:
// the JSON value, a Uint8Array for raw bytes, or a rejection with the
// error text itself (a string).
(() => {
  "use strict";
  const key = "@BRIDGE_KEY@";
  const channel = window.webkit.messageHandlers["@BRIDGE_HANDLER@"];
  const textOf = (reason) =>
    reason !== null && typeof reason === "object" && typeof reason.message === "string"
      ? reason.message
      : String(reason);

  async function answer(reply) {
    if (reply !== null && typeof reply === "object") {
      if (typeof reply.error === "string") throw reply.error;
      if (typeof reply.bytes === "string") {
        let response;
        try {
          response = await fetch(reply.bytes, { cache: "no-store" });
        } catch (e) {
          throw textOf(e);
        }
        if (!response.ok) throw `the reply's bytes could not be read (status ${response.status})`;
        return new Uint8Array(await response.arrayBuffer());
      }
      if (typeof reply.json === "string") return JSON.parse(reply.json);
    }
    throw "the shell sent a malformed reply";
  }

  function invoke(command, args = {}, _options = undefined) {
    const message = { key, command: String(command) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const bytes =
        args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      message.raw = Array.from(bytes);
    } else {
      message.args = args;
    }
    let sent;
    try {
      sent = channel.postMessage(message);
    } catch (e) {
      return Promise.reject(textOf(e));
    }
    return sent.then(answer, (e) => {
      throw textOf(e);
    });
  }

  Object.defineProperty(window, "__TAVELIN__", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
