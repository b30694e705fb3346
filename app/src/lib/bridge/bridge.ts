// The native shell installs one script bridge object on `window` before the page's own scripts
// run. The page names it here alone; the core names it as kBridgeName in core/src/shell/bridge.h
// (and its page scripts write it out), and the core's `shared_facts` test
// (core/tools/check_shared_facts.cmake) holds the two to each other.
export const BRIDGE_NAME = "__VELLUMARK__";

/** The operations of the shell's script bridge. */
export interface ShellBridge {
  /** Sends one command; resolves with its JSON reply, rejects with the plain message text. */
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to a shell event; resolves with an id for `unlisten`. */
  listen(
    event: string,
    handler: (message: { event: string; payload: unknown }) => void,
  ): Promise<number>;
  /** Ends a subscription made by `listen`. */
  unlisten(id: number): void | Promise<void>;
}

/** Returns the shell's bridge, or undefined when the page runs outside the program's window. */
export function shellBridge(): ShellBridge | undefined {
  try {
    if (typeof window === "undefined") return undefined;
    const bridge = (window as unknown as Record<string, unknown>)[BRIDGE_NAME];
    return bridge != null && typeof bridge === "object" ? (bridge as ShellBridge) : undefined;
  } catch {
    return undefined;
  }
}
