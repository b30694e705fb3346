// A stand-in for the shell's script bridge: commands are answered by per-name handlers, and every
// call is recorded. Tests install it on `window` under the bridge's name.
import { BRIDGE_NAME, type ShellBridge } from "@/lib/bridge/bridge";

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge extends ShellBridge {
  calls: { cmd: string; args: Record<string, unknown> }[];
  /** Number of calls of one command so far. */
  count(cmd: string): number;
  /** Delivers a shell event to the listeners of `event`, as the shell's emit does. */
  emit(event: string, payload: unknown): void;
  /** Number of listeners registered now. */
  listenerCount(): number;
}

/**
 * Installs a fake bridge. A handler's return value resolves the command; a thrown value rejects
 * it with that value, as the real bridge rejects with the core's message text. A command without a
 * handler rejects with "Command {} not found".
 */
export function installFakeBridge(handlers: Record<string, Handler>): FakeBridge {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const listeners = new Map<
    number,
    { event: string; handler: (message: { event: string; payload: unknown }) => void }
  >();
  let nextListener = 1;
  const bridge: FakeBridge = {
    calls,
    count: (cmd) => calls.filter((call) => call.cmd === cmd).length,
    invoke(cmd, args) {
      calls.push({ cmd, args });
      const handler = handlers[cmd];
      if (!handler) return Promise.reject(`Command ${cmd} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (reason) {
        return Promise.reject(reason);
      }
    },
    listen(event, handler) {
      const id = nextListener++;
      listeners.set(id, { event, handler });
      return Promise.resolve(id);
    },
    unlisten(id) {
      listeners.delete(id);
    },
    emit(event, payload) {
      for (const entry of [...listeners.values()]) {
        if (entry.event === event) entry.handler({ event, payload });
      }
    },
    listenerCount: () => listeners.size,
  };
  (window as unknown as Record<string, unknown>)[BRIDGE_NAME] = bridge;
  return bridge;
}

export function removeFakeBridge(): void {
  delete (window as unknown as Record<string, unknown>)[BRIDGE_NAME];
}
