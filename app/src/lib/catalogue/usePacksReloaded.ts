// Redrawing what is worked out from the bank packs when the frame reloads them.
import { useEffect, useReducer } from "react";

import { BANKPACKS_EVENT } from "./bankPacks";

/**
 * Draws the caller again whenever the frame announces a reload of the bank packs; returns a
 * number that changes with each reload, for what is worked out from the packs.
 */
export function usePacksReloaded(): number {
  const [reloads, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    window.addEventListener(BANKPACKS_EVENT, redraw);
    return () => window.removeEventListener(BANKPACKS_EVENT, redraw);
  }, []);
  return reloads;
}
