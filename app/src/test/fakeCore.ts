// The client commands of the core, faked over the fake bridge: every `upsert_client` and
// `change_client_stage` is recorded, and a test decides when and how each save is answered.
import { vi } from "vitest";

import type { ClientProfile } from "@/lib/clients/clientCard";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "./fakeBridge";

interface Upsert {
  id: string;
  stage: string;
  profile: ClientProfile;
  resolve(): void;
  reject(message: string): void;
}

export class FakeClientCommands {
  /** Every save in call order, each with the means to answer it. */
  upserts: Upsert[] = [];
  /** Every stage move sent, as [client id, stage]. */
  stageCalls: [string, string][] = [];
  /** The reply of `list_clients`. */
  clients: unknown = [];
  /** When set, `list_clients` rejects with it. */
  listError: string | undefined;
  /** How saves are answered at once; undefined: only when the test settles them. */
  autoSettle: "resolve" | "reject" | undefined = "resolve";
  readonly bridge: FakeBridge;

  /** `more` answers further commands, as `installFakeBridge` takes them. */
  constructor(more: Parameters<typeof installFakeBridge>[0] = {}) {
    this.bridge = installFakeBridge({
      ...more,
      list_clients: () => {
        if (this.listError) throw this.listError;
        return this.clients;
      },
      upsert_client: (args) => {
        const input = args.input as { id: string; stage: string; profile: ClientProfile };
        return new Promise((resolve, reject) => {
          this.upserts.push({ ...input, resolve: () => resolve(null), reject });
          if (this.autoSettle === "resolve") resolve(null);
          if (this.autoSettle === "reject") reject("database or disk is full");
        });
      },
      change_client_stage: (args) => {
        const input = args.input as { client_id: string; stage: string };
        this.stageCalls.push([input.client_id, input.stage]);
        throw "no such client";
      },
    });
  }

  /** Saved (id, name) pairs in call order. */
  saved = () => this.upserts.map((u) => [u.id, u.profile.name]);
}

/** A client row as `list_clients` gives it. */
export function storedClient(id: string, profile: unknown, extra: Record<string, unknown> = {}) {
  return {
    id,
    stage: "new",
    created_at: "1700000000",
    updated_at: "1700000100",
    profile,
    ...extra,
  };
}

/**
 * A fresh client store and save queue over fake client commands, on a fake clock that stands at
 * 10 June 2025, noon; `more` answers further commands. `endFreshStore` undoes it.
 */
export async function freshStore(more: Parameters<typeof installFakeBridge>[0] = {}) {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 5, 10, 12, 0, 0));
  vi.resetModules();
  const fake = new FakeClientCommands(more);
  const store = await import("@/lib/clients/clientStore");
  const queue = await import("@/lib/clients/saveQueue");
  return { fake, store, queue };
}

export function endFreshStore(): void {
  vi.useRealTimers();
  removeFakeBridge();
}

/** Lets pending promise callbacks run, then advances the fake clock. */
export async function wait(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
}
